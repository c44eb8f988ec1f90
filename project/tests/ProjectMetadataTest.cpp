/*
 * Tests the typed key-value store of a project and its XML form. An entry is addressed by an
 * identifier and a field number, which are added up to one key, and each of the five value kinds
 * has its own set of keys. ProjectMetadataTestAccess opens the private constructors and the
 * reading and writing; ItemsOf and Written turn the written element into plain lists to compare.
 * The last test runs reads, inserts and writes from several threads on one store.
 */
#include <project/Exceptions.h>
#include <project/ProjectMetadata.h>
#include <project/XmlHelpers.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace oxel::project {
// The unit's way in to the private construction and XML operations that Project uses.
struct ProjectMetadataTestAccess {
    // Uses new because std::make_unique would call the private constructor from outside this
    // struct and not compile.
    static std::unique_ptr<ProjectMetadata> Make() {
        return std::unique_ptr<ProjectMetadata>(new ProjectMetadata());
    }
    // Writes the store into a "Project" element and returns the "Metadata" element.
    static QDomElement Write(const ProjectMetadata& metadata, QDomDocument& doc) {
        // The document comes from the caller so that it outlives the call: the returned element is
        // only a handle into its tree.
        QDomElement project = doc.createElement(QStringLiteral("Project"));
        doc.appendChild(project);
        metadata.Serialize(&doc, &project);
        return project.firstChildElement();
    }
    // The element is taken by value because reading wants a pointer to one that is not const.
    // Copying a QDomElement copies a handle, not the subtree.
    static void Read(ProjectMetadata& metadata, QDomElement element) { metadata.Deserialize(&element); }
    static void Read(ProjectMetadata& metadata, const std::string& text) {
        QDomDocument doc;
        xml::ParseDocument(doc, QString::fromStdString(text));
        Read(metadata, doc.documentElement());
    }
    static std::unique_ptr<ProjectMetadata> MakeFrom(QDomElement element) {
        return std::unique_ptr<ProjectMetadata>(new ProjectMetadata(&element));
    }
};
} // namespace oxel::project

using namespace oxel::project;
using Access = ProjectMetadataTestAccess;
using kcore::KtID;

namespace {
const KtID kNull;
// A fixed identifier makes the keys predictable: with field 0 its key is 2671913758, and the
// literal keys below build on that.
const KtID kSample("01234567-89ab-cdef-0123-456789abcdef");

// Kind element name -> its items in document order, as (K, V) texts.
using Items = std::vector<std::pair<std::string, std::string>>;
std::map<std::string, Items> ItemsOf(const QDomElement& metadata) {
    std::map<std::string, Items> out;
    for (QDomElement kind = metadata.firstChildElement(); !kind.isNull(); kind = kind.nextSiblingElement()) {
        // The index operator adds an entry even for a kind without items, so a test can tell an
        // empty kind from one that was not written. Elements of the same name would be joined in
        // one list.
        Items& items = out[kind.tagName().toStdString()];
        for (QDomElement item = kind.firstChildElement(); !item.isNull(); item = item.nextSiblingElement())
            items.emplace_back(item.attribute("K").toStdString(), item.attribute("V").toStdString());
    }
    return out;
}

Items Written(const ProjectMetadata& metadata, const std::string& kind) {
    QDomDocument doc;
    // A kind that is missing from the element also yields an empty list here.
    return ItemsOf(Access::Write(metadata, doc))[kind];
}

// The version text is pasted directly behind the tag name, so it has to bring its own leading
// blank. An empty one leaves the attribute out.
std::string Metadata(const std::string& body, const std::string& version = " Version=\"0\"",
                     const std::string& tag = "Metadata") {
    return "<" + tag + version + ">" + body + "</" + tag + ">";
}
} // namespace

TEST(ProjectMetadata, EmptyStoreWritesFiveEmptyKindsInOrder) {
    const auto metadata = Access::Make();
    QDomDocument doc;
    const QDomElement element = Access::Write(*metadata, doc);
    EXPECT_EQ(element.tagName(), "Metadata");
    EXPECT_EQ(element.attribute("Version"), "0");
    std::vector<std::string> kinds;
    for (QDomElement kind = element.firstChildElement(); !kind.isNull(); kind = kind.nextSiblingElement()) {
        kinds.push_back(kind.tagName().toStdString());
        EXPECT_FALSE(kind.hasChildNodes());
    }
    // The order belongs to the format, hence a list is compared and not a set.
    EXPECT_EQ(kinds, std::vector<std::string>({"bool", "int32_t", "float", "KtID", "wstring"}));
}

TEST(ProjectMetadata, KeysFollowTheIdentifierHashPlusField) {
    const struct {
        // A reference is enough, as both identifiers live at namespace scope.
        const KtID& owner;
        std::uint32_t field;
        const char* key;
    } cases[] = {{kNull, 0, "3884648434"},
                 {kNull, 5, "3884648439"},
                 {kSample, 0, "2671913758"},
                 {kSample, 4096, "2671917854"},
                 {kNull, 410318862, "0"}}; // wraps to 0
    // The sum is kept to 32 bits: 2671913758 + 4096 = 2671917854, while 3884648434 + 410318862 is
    // exactly 4294967296 and becomes 0. A fresh store for each case leaves one item to compare.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto metadata = Access::Make();
        metadata->SetIntegerValue(c.owner, c.field, 1);
        EXPECT_EQ(Written(*metadata, "int32_t"), Items({{c.key, "1"}}));
    }

    // Two pairs that make the same key are one entry.
    const KtID other = KtID::Generate();
    const auto metadata = Access::Make();
    metadata->SetStringValue(kSample, 7, L"shared");
    // The field is chosen so that the other identifier's hash cancels out: other + (7 + sample -
    // other) = 7 + sample, modulo 2^32. This works for whatever identifier was generated.
    EXPECT_EQ(metadata->StringValue(other, 7 + kSample.Hash() - other.Hash()), L"shared");
}

TEST(ProjectMetadata, TypedOperationsKeepTheKindsApart) {
    const auto m = Access::Make();
    EXPECT_EQ(m->IntegerValue(kSample, 7), 0);
    EXPECT_TRUE(m->HasIntegerValue(kSample, 7)); // reading stored the zero value
    // The key is 2671913758 + 7.
    EXPECT_EQ(Written(*m, "int32_t"), Items({{"2671913765", "0"}}));

    // The first call finds nothing, stores 2.5 and returns it. The second finds that value and
    // ignores its own default of 9.
    EXPECT_EQ(m->GetOrSetFloatValue(kSample, 1, 2.5f), 2.5f);
    EXPECT_EQ(m->GetOrSetFloatValue(kSample, 1, 9.0f), 2.5f);

    m->SetBooleanValue(kSample, 2, true);
    // Both kinds use the same key for field 2, so a shared table would show the boolean here, and
    // removing it would take the integer 42 with it.
    EXPECT_FALSE(m->HasIntegerValue(kSample, 2));
    m->SetIntegerValue(kSample, 2, 42);
    m->RemoveBooleanValue(kSample, 2);
    EXPECT_FALSE(m->HasBooleanValue(kSample, 2));
    EXPECT_EQ(m->IntegerValue(kSample, 2), 42);

    m->RemoveStringValue(kSample, 99); // nothing there: no error, nothing added
    EXPECT_FALSE(m->HasStringValue(kSample, 99));
    EXPECT_EQ(m->StringValue(kSample, 3), L"");
    EXPECT_EQ(m->KtIDValue(kSample, 3), kNull);
    EXPECT_FALSE(m->BooleanValue(kSample, 3));
    EXPECT_EQ(m->FloatValue(kSample, 3), 0.0f);

    const KtID value = KtID::Generate();
    m->SetKtIDValue(kSample, 4, value);
    // The stored identifier wins over the null one offered as default.
    EXPECT_EQ(m->GetOrSetKtIDValue(kSample, 4, kNull), value);
    EXPECT_EQ(m->GetOrSetStringValue(kSample, 5, L"first"), L"first");
    m->SetStringValue(kSample, 5, L"second");
    EXPECT_EQ(m->StringValue(kSample, 5), L"second");
    EXPECT_TRUE(m->GetOrSetBooleanValue(kSample, 6, true));
    EXPECT_EQ(m->GetOrSetIntegerValue(kSample, 6, -3), -3);
}

TEST(ProjectMetadata, ValuesRoundTripThroughTheElement) {
    const auto m = Access::Make();
    const KtID& id = kSample;
    // Holds the characters that XML must escape and one beyond U+FFFF, which takes two UTF-16
    // units.
    const std::wstring text = L"a & <b> \"c\" \u00e9\U0001F600";
    m->SetBooleanValue(id, 1, true);
    m->SetBooleanValue(id, 2, false);
    m->SetIntegerValue(id, 1, std::numeric_limits<int>::min());
    m->SetFloatValue(id, 1, 123456789.0f);
    m->SetFloatValue(id, 2, 0.25f);
    // A null identifier is a stored value like others, different from having no entry.
    m->SetKtIDValue(id, 1, kNull);
    m->SetKtIDValue(id, 2, kSample);
    m->SetStringValue(id, 1, text);
    m->SetIntegerValue(kNull, 410318862, 5); // key 0

    QDomDocument doc;
    const QDomElement element = Access::Write(*m, doc);
    const auto items = ItemsOf(element);
    // The cast repeats the wrap to 32 bits that the keys go through.
    const std::string k1 = std::to_string(std::uint32_t(id.Hash() + 1));
    const std::string k2 = std::to_string(std::uint32_t(id.Hash() + 2));
    // Floats are written with 9 significant digits, so that they read back bit for bit.
    EXPECT_EQ(items.at("float"), Items({{k1, "123456792"}, {k2, "0.25"}}));
    EXPECT_EQ(items.at("KtID"), Items({{k1, "00000000-0000-0000-0000-000000000000"},
                                       {k2, "01234567-89ab-cdef-0123-456789abcdef"}}));

    const auto read = Access::MakeFrom(element);
    EXPECT_TRUE(read->BooleanValue(id, 1));
    EXPECT_FALSE(read->BooleanValue(id, 2));
    EXPECT_EQ(read->IntegerValue(id, 1), std::numeric_limits<int>::min());
    EXPECT_EQ(read->FloatValue(id, 1), 123456789.0f);
    EXPECT_EQ(read->FloatValue(id, 2), 0.25f);
    // Has to come before the read on the next line, which would itself create the entry.
    EXPECT_TRUE(read->HasKtIDValue(id, 1));
    EXPECT_EQ(read->KtIDValue(id, 1), kNull);
    EXPECT_EQ(read->KtIDValue(id, 2), kSample);
    EXPECT_EQ(read->StringValue(id, 1), text);
    EXPECT_EQ(read->IntegerValue(kNull, 410318862), 5); // key 0 survives the reload
}

TEST(ProjectMetadata, ReaderSkipsUnusableItemsAndKeepsTheFirstOfAKey) {
    const auto m = Access::Make();
    // Placed in the store beforehand to show that reading replaces the content and does not merge
    // into it.
    m->SetStringValue(kSample, 1, L"gone after reading");
    Access::Read(
        *m, Metadata(R"(<bool><Item V="1"/><Item K="abc" V="1"/><Item K="-1" V="1"/>)"
                     R"(<Item K="10" V="true"/><Item K="11" V="2"/><Item K="12"/></bool>)"
                     R"(<int32_t><Item K="0" V="7"/><Item K="0" V="8"/><Item K="1" V="abc"/>)"
                     R"(<Item K="2" V="2147483648"/><Note K="3" V="1"/></int32_t>)"
                     R"(<int32_t><Item K="4" V="4"/></int32_t>)"
                     R"(<KtID><Item K="5" V="01234567-89AB-CDEF-0123-456789ABCDEF"/>)"
                     R"(<Item K="5" V="not an identifier"/></KtID>)"
                     R"(<wstring><Item K="4294967296" V="high"/><Item K="18446744073709551615"/></wstring>)"
                     R"(<Extra/>)"));
    QDomDocument doc;
    const auto items = ItemsOf(Access::Write(*m, doc));
    // Items with no key, or with the keys "abc" and "-1", are dropped. A bad value does not drop
    // its item: values are read as numbers, so "true" and a missing one give 0, and 2 counts as
    // true.
    EXPECT_EQ(items.at("bool"), Items({{"10", "0"}, {"11", "1"}, {"12", "0"}}));
    // Key 0 keeps its first value 7. "abc" and 2147483648, one above the largest int, become 0.
    // Key 3 sits in a Note element and key 4 in a second int32_t element, and neither is taken up.
    EXPECT_EQ(items.at("int32_t"), Items({{"0", "7"}, {"1", "0"}, {"2", "0"}}));
    EXPECT_TRUE(items.at("float").empty());
    // Upper-case digits are accepted and written back in lower case. The second item of key 5 is
    // passed over before its text is parsed, otherwise it would throw.
    EXPECT_EQ(items.at("KtID"), Items({{"5", "01234567-89ab-cdef-0123-456789abcdef"}}));
    // Keys beyond what the typed operations make are kept and written back unchanged.
    EXPECT_EQ(items.at("wstring"), Items({{"4294967296", "high"}, {"18446744073709551615", ""}}));
    EXPECT_FALSE(m->HasStringValue(kSample, 1));
    // The unknown Extra element is ignored on reading and not written back.
    EXPECT_EQ(items.size(), 5u);
}

TEST(ProjectMetadata, ReaderRefusesBadElements) {
    const auto m = Access::Make();
    Access::Read(*m, Metadata("", " Version=\"x\"", "metadata")); // tag case and unreadable versions pass

    const std::pair<std::string, std::string> cases[] = {
        {Metadata("", " Version=\"1\""),
         "The project file was saved by a newer version of the application than this one."},
        {Metadata("", "", "metadata"), "metadata is missing attribute Version\n"},
        {Metadata("", " Version=\"0\"", "Meta"), "Wrong tag name\nMetadata"},
        {Metadata(
             R"(<bool><Item K="1" V="1"/></bool><KtID><Item K="2" V="{01234567-89ab-cdef-0123-456789abcdef}"/></KtID>)"),
         "Cannot construct KtID from string"},
        {Metadata(R"(<KtID><Item K="2"/></KtID>)"), "Cannot construct KtID from string"},
    };
    // One store serves all cases, which works because a read that failed does not stop the next
    // one.
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            Access::Read(*m, text);
            // Reached only if the read succeeded, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const InvalidProjectVersionException& e) {
            EXPECT_EQ(e.what(), message);
        } catch (const XmlParseException& e) {
            EXPECT_EQ(e.what(), message);
        } catch (const std::runtime_error& e) {
            // All three handlers compare just the text, so the table fixes the message and not the
            // type that carries it. An exception of another type leaves the test and fails it.
            EXPECT_EQ(e.what(), message);
        }
    }
    // A failed read leaves what it had read before the failure (the project load fails anyway).
    m->SetIntegerValue(kSample, 1, 1);
    // Case 3 has a valid boolean under key 1, followed by an identifier in braces that cannot be
    // parsed.
    EXPECT_THROW(Access::Read(*m, cases[3].first), std::runtime_error);
    EXPECT_EQ(Written(*m, "bool"), Items({{"1", "1"}}));
    // The integer set before the read is gone although the read failed: the old content is cleared
    // first, then the new items go in one by one.
    EXPECT_FALSE(m->HasIntegerValue(kSample, 1));
}

// The store is read from export and render threads while the user interface writes to it.
TEST(ProjectMetadata, ConcurrentReadsAndWritesKeepEveryEntry) {
    const auto m = Access::Make();
    // Each thread gets its own block of 2000 fields, thread 3 for instance 6000 to 7999. No two
    // threads touch the same key, so the final values do not depend on timing.
    constexpr int kThreads = 4, kFields = 2000;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Holds the threads back until all of them exist, so that their work overlaps.
            while (!go)
                std::this_thread::yield();
            for (int f = 0; f < kFields; ++f) {
                const std::uint32_t field = std::uint32_t(t * kFields + f);
                (void)m->IntegerValue(kSample, field); // inserts
                m->SetIntegerValue(kSample, field, f);
                (void)m->GetOrSetFloatValue(kSample, field, 1.0f);
                // True for f = 0, 500, 1000 and 1500: each thread writes the whole store four
                // times while the others may be inserting. Every write has a document of its own,
                // so the store is all that is shared.
                if (f % 500 == 0) {
                    QDomDocument doc;
                    (void)Access::Write(*m, doc);
                }
            }
        });
    go = true;
    for (std::thread& t : threads)
        t.join();
    // 4 * 2000 = 8000 entries; a lost insert would make the list shorter.
    EXPECT_EQ(Written(*m, "int32_t").size(), std::size_t(kThreads * kFields));
    // Field 7 of each block was last set to f = 7. A 0 here would mean that the write was lost
    // after the inserting read.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(m->IntegerValue(kSample, std::uint32_t(t * kFields + 7)), 7);
}
