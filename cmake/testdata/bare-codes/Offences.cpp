// What the bare-code check reports (the lines marked "reported") and what it passes over.
int Offences(int type, int width, int t) {
    if (type == 1404)                               // reported: a comparison
        return 1;
    if (2206 != type)                               // reported: the other way round
        return 2;
    switch (type) {
    case 1500:                                      // reported: a case label
        break;
    }
    auto a = DataType(1300);                        // reported: a cast
    auto b = static_cast<DataField>(3001);          // reported: a cast
    auto c = common::DataType(1500 + t);            // reported: a cast of a sum
    if (width == 1920 || type == 1001)              // reported: one code among measures
        return 3;
    if (width == 1920 && t.Time() == 3000)          // measures
        return 4;
    if (type >= 3000 && type < 4000)                // a range: a named set's business
        return 5;
    double d = static_cast<double>(1000) * 2.0;     // an arithmetic cast
    if (type == 1000.0 || type == 999 || type == 100000) // no code: a float, three and six digits
        return 6;
    // if (type == 1000) in a comment
    const int set[] = {1000, 1001};                 // a braced list
    static_assert(sizeof(int) == 1004);             // sizes and offsets
    return PostDataField(1203) + type == 4999;      // reported: a code argument and a comparison
}

// The same rules over five digits, and codes given to what is named for them.
void Given(Note& n, Tool* tool, Widget* w, int hertz) {
    if (n.field == 5602)                            // reported: a five-digit field code
        return;
    switch (n.field) {
    case 12000:                                     // reported: a case label
        break;
    }
    n.field = 5604;                                 // reported: assigned to a field
    const QList<int> kPanelShortcutIds = {5024, 5025}; // reported: a list of ids
    for (const int id : {5003, 5004})               // reported: the same in a loop
        tool->HandleShortcut(id);
    tool->HandleShortcut(5025);                     // reported: a tool's shortcut id
    rows.Field(3001, true);                         // reported: a field argument
    new SetDataCmd(model, 1404, id, 2607, frame);   // reported: type and field of a command
    responder->DataChanged(ViewEvent(1404, id, 2609, 1)); // reported: a view event's type and field
    metadata.SetIntegerValue(owner, 4701, 1200);    // reported: a metadata key
    const Entry tools[] = {
        {5000, "select.png", ToolSelection},        // reported: a table row of a tool
    };
    w->resize(1920, 1080);                          // sizes, rates, times and masks
    w->SetSampleRate(44100);
    WaitFor(done, 5000);
    if (w->Size() == 65535 || w->width() == 1920)
        return;
    const Row sizes[] = {{1024, "1 KB"}, {48000, "48 kHz"}};
    switch (hertz) {
    case 48000:
        break;
    }
    constexpr int kActivePanelField = 4707;         // a named code
    enum Flag { DepthOfField = 1004 };              // an enumerator
    for (int code = 1000; code <= 1003; ++code)     // a range
        n.Post(code);
    EXPECT_EQ(text, "SetData(1920)");               // text
}
