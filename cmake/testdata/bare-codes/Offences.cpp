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
    if (type == 1000.0 || type == 5000 || type == 999 || type == 10000) // no four-digit code
        return 6;
    // if (type == 1000) in a comment
    const int set[] = {1000, 1001};                 // a braced list
    static_assert(sizeof(int) == 1004);             // sizes and offsets
    return PostDataField(1203) + type == 4999;      // reported: 4999; a call is no cast
}
