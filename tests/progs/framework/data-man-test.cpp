// test-labels: threads
#include "data-man.h"
#include "xml-database.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

#include "atomic-file.h"
#include "concurrent-lookups.h"
#include "file-system-table.h"
#include "recording-log.h"
#include "scrambled-file.h"
#include "temp-tree.h"

namespace {

// The opening the writer gives each file. Test inputs put it in front of their arrays, and some
// leave out the closing root tag, which the loader does not insist on.
const char *const kDeclaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n";

// Compares pointers and never reads through db, so the tests can also ask about a database that
// has just been freed.
bool IsRegistered(const DataMan &registry, const DataManDatabase *db) {
    for (int i = 0; i < registry.GetDatabaseCount(); i++)
        if (registry.GetDatabaseByIndex(i) == db)
            return true;
    return false;
}

// The buffer from ToXmlText() is the caller's to free. Its own length is used, so the string holds
// exactly what the writer produced.
std::string TextOf(const DataManDatabase &db) {
    std::unique_ptr<DataManTextBuffer> text(db.ToXmlText());
    return text != nullptr ? std::string(text->GetData(), (size_t)text->GetLength()) : "(null)";
}

// A folder that does not open gives an empty list. The names come in the order readdir returns
// them, which is not sorted, so comparing more than one would need sorting first.
std::vector<std::string> FilesIn(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

// Every node as "a=1,b=2,c=(null)", one per line.
std::string NodesOf(const DataManArray *array) {
    // The id appears among the attributes when a node has one, and a node without attributes gives
    // an empty line. The array must not be null.
    std::string out;
    for (int n = 0; n < array->GetNodeCount(); n++) {
        const DataManNode *node = array->GetNodeByIndex(n);
        for (int i = 0; i < node->GetAttributeCount(); i++) {
            const char *value = node->GetAttributeValue(i);
            out += std::string(i > 0 ? "," : "") + node->GetAttributeName(i) + "=" +
                   (value != nullptr ? value : "(null)");
        }
        out += "\n";
    }
    return out;
}

TEST(DataManWriter, ProducesTheFileShapeByteForByte) {
    DataManDatabase db;
    DataManArray *array = db.AddArray("a");
    array->SetAttribute("version", "2");
    // Five attributes, counting the id, still fit on one line. A sixth puts each attribute after
    // the id on a line of its own and adds an empty line after the node.
    for (const char *name : {"b", "c", "d", "e"})
        array->SetValue("five", name, "v");
    for (const char *name : {"b", "c", "d", "e", "f"})
        array->SetValue("six", name, "v");
    array->SetValue("txt", "k", "1");
    // An attribute named DATA is written as the element's text and not inside the tag, as long as
    // its characters allow it.
    array->SetValue("txt", "DATA", "hello world");
    db.AddArray("empty");
    EXPECT_EQ(TextOf(db), std::string(kDeclaration) +
                              "\n"
                              "\t<array id=\"a\" version=\"2\">\n"
                              "\t\t<node id=\"five\" b=\"v\" c=\"v\" d=\"v\" e=\"v\" />\n"
                              "\t\t<node id=\"six\" \n\t\t b=\"v\" \n\t\t c=\"v\" \n\t\t d=\"v\" "
                              "\n\t\t e=\"v\" \n\t\t f=\"v\" \n\t\t />\n"
                              "\n"
                              "\t\t<node id=\"txt\" k=\"1\" >hello world</node>\n"
                              "\t</array>\n"
                              "\n"
                              "\t<array id=\"empty\">\n"
                              "\t</array>\n"
                              "</root>\n");
    // Databases these tests build on the stack are emptied with Clear() before they go out of
    // scope.
    db.Clear();
}

TEST(DataManNodes, NodeAndArrayOperations) {
    DataManArray array;
    // A null id always adds another node. Such nodes can be reached by index only, since a look-up
    // by null finds nothing.
    DataManNode *first = array.AddNode(nullptr);
    DataManNode *second = array.AddNode(nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(array.GetNode(nullptr), nullptr);
    EXPECT_EQ(array.GetNodeIndex(nullptr), -1);
    EXPECT_EQ(first->GetAttributeCount(), 0);

    array.SetValue("old", "v", "1");
    DataManNode *named = array.GetNode("old");
    ASSERT_NE(named, nullptr);
    // The two nameless nodes take indexes 0 and 1, so the first named one is at 2.
    EXPECT_EQ(array.GetNodeIndex("old"), 2);
    // The id is an ordinary attribute of a node, so setting it renames the node for later
    // look-ups.
    named->SetAttribute("id", "new");
    EXPECT_EQ(array.GetNode("old"), nullptr);
    EXPECT_EQ(array.GetNode("new"), named);
    EXPECT_STREQ(array.GetValue("new", "id"), "new");

    // Under a new name a null value is stored as an attribute without a value, which brings the
    // count to three: id, v and nothing. Under an existing name, as with v below, null leaves the
    // old value in place.
    named->SetAttribute("nothing", nullptr);
    EXPECT_EQ(named->GetAttribute("nothing"), nullptr);
    EXPECT_EQ(named->GetAttributeCount(), 3);
    named->SetAttribute("v", nullptr);
    EXPECT_STREQ(named->GetAttribute("v"), "1");
    EXPECT_TRUE(named->RemoveAttribute("v"));
    EXPECT_FALSE(named->RemoveAttribute("v"));
    // Removing v closes the gap, so "nothing" moves from index 2 to 1 and index 2 is past the end.
    EXPECT_STREQ(named->GetAttributeName(1), "nothing");
    EXPECT_EQ(named->GetAttributeName(2), nullptr);

    EXPECT_TRUE(array.RemoveNodeByIndex(0));
    // An index past the end is refused and removes nothing. Of the three nodes, the first and the
    // named one go, which leaves one.
    EXPECT_FALSE(array.RemoveNodeByIndex(5));
    EXPECT_TRUE(array.RemoveNode("new"));
    EXPECT_EQ(array.GetNodeCount(), 1);

    // Unlike a node's, an array's id is kept apart from its attributes: setting an attribute
    // called id leaves GetId() null.
    array.SetAttribute("id", "not the array id");
    EXPECT_EQ(array.GetId(), nullptr);
    EXPECT_STREQ(array.GetAttribute("id"), "not the array id");
    EXPECT_TRUE(array.RemoveAttribute("id"));

    DataManPair pair;
    EXPECT_EQ(pair.GetInt(), 0);
    pair.SetFloat(0.5f);
    EXPECT_STREQ(pair.GetValue(), "0.5");
    pair.SetInt(-3);
    EXPECT_EQ(pair.GetInt(), -3);
    // A pair that belongs to no node has its texts freed by hand.
    pair.FreeTexts();
}

class DataManFiles : public ::testing::Test {
  protected:
    // The hook is global. Resetting it here keeps a test that stops early from making the saves of
    // later tests fail.
    void TearDown() override { KVI_SetSaveFaultHook(nullptr); }

    // Members are destroyed in reverse order, so the registry goes first, while the log, the file
    // system table and the folder on disk still exist.
    TempTree tree;
    FileSystemTable files;
    RecordingLog log;
    DataMan registry;
};

TEST_F(DataManFiles, CsvRowsBecomeNodesOfOneArrayWithoutId) {
    // Cells are counted, not lines: a node is complete once it has as many cells as the header. In
    // the short-row case, 7, 8 and the 9 from the next line make the first node, and 10 and 11
    // start a second one whose c gets no value.
    struct Case {
        const char *what;
        const char *text;
        const char *nodes;
    } cases[] = {
        {"whole rows", "a;b;c\n1;2;3\n4;5;6\n", "a=1,b=2,c=3\na=4,b=5,c=6\n"},
        {"short rows borrow from the next line", "a;b;c\n7;8\n9;10;11\n",
         "a=7,b=8,c=9\na=10,b=11,c=(null)\n"},
        {"carriage returns are ignored", "a;b\r\n1;2\r\n", "a=1,b=2\n"},
        {"a last cell without a line end is kept", "a;b\n1;2\n3;4", "a=1,b=2\na=3,b=4\n"},
        {"empty cells stay empty", "a;b\n;x\n", "a=,b=x\n"},
        {"a header without separators has no rows", "header", ""},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(tree.WriteUser("t.csv", c.text));
        DataManDatabase *db = registry.GetDatabase("user://t.csv");
        ASSERT_EQ(db->GetArrayCount(), 1) << c.what;
        // The file names no array, so its only one has a null id and is found by asking for null.
        DataManArray *array = db->GetArray(nullptr);
        ASSERT_NE(array, nullptr) << c.what;
        EXPECT_EQ(NodesOf(array), c.nodes) << c.what;
        for (int n = 0; n < array->GetNodeCount(); n++)
            EXPECT_EQ(array->GetNodeByIndex(n)->GetId(), nullptr) << c.what;
        // Each case reuses the same file name; without the unload the next look-up would return
        // the record of the case before.
        registry.UnloadDatabase("user://t.csv");
    }
    // A missing file still gives a database, an empty one, along with a popup.
    EXPECT_EQ(registry.GetDatabase("user://none.csv")->GetArrayCount(), 0);
    EXPECT_EQ(log.Count(RecordingLog::POPUP, "CSV Array File 'user://none.csv' not found!\n"), 1);
}

TEST_F(DataManFiles, LoaderKeepsArrayAttributesAndElementTexts) {
    // The input mixes valid parts with odd ones: an array with two ids, tags in the wrong case and
    // a text that ends inside the last array.
    ASSERT_TRUE(tree.WriteUser("l.xml", std::string(kDeclaration) +
                                            "<array id=\"a\" kind=\"k\" id=\"b\">\n"
                                            "  <node id=\"t\" x=\"1\">text &amp; more</node>\n"
                                            "  <node id=\"e\"></node>\n"
                                            "  <Node id=\"wrong case\"/>\n"
                                            "  <node id=\"last\" v=\"&quot;q&quot;\"/>\n"
                                            "</array>\n"
                                            "<Array id=\"skipped\"/>\n"
                                            "<array id=\"cut\"><node id=\"end\"/>"));
    DataManDatabase *db = registry.GetDatabase("user://l.xml");
    // Two arrays remain. "Array" with a capital is skipped, and "cut" is kept although its end tag
    // never comes.
    ASSERT_EQ(db->GetArrayCount(), 2);
    // Of two ids on one array, the last one counts.
    DataManArray *array = db->GetArray("b");
    ASSERT_NE(array, nullptr);
    EXPECT_STREQ(array->GetAttribute("kind"), "k");
    // Entities are decoded in attribute values but not in element text, so &quot; becomes a quote
    // while &amp; stays as it is. The node with the capital letter is left out.
    EXPECT_EQ(NodesOf(array), "id=t,x=1,DATA=text &amp; more\nid=e\nid=last,v=\"q\"\n");
    EXPECT_EQ(log.CountContaining(RecordingLog::POPUP, "'Node' is not one of them."), 1);
    // Nodes are numbered across the whole file: t, e and last in the first array, then end as
    // number 4.
    EXPECT_EQ(log.Count(RecordingLog::POPUP,
                        "Dataman error parsing file 'user://l.xml' after node #4 with id "
                        "'end'.\n"),
              1);
    // What was read before the error stays usable.
    EXPECT_EQ(db->GetArraySize("cut"), 1);
    EXPECT_EQ(log.Count(RecordingLog::PRINT, "2 Arrays loaded with total 4 nodes.\n"), 1);
}

// A manager's database stays as long as the manager holds it, however others drop it.
TEST_F(DataManFiles, AHeldDatabaseOutlivesBeingDroppedByOthers) {
    ASSERT_TRUE(tree.WriteUser("held.xml", std::string(kDeclaration) +
                                               "<array id=\"a\"><node id=\"n\" v=\"1\"/></array>"));
    DataManDatabase *db = registry.GetDatabase("user://held.xml");
    registry.HoldDatabase(db);
    // Holds are counted, so two of them need two releases.
    registry.HoldDatabase(db);
    // While a hold is left, both ways of dropping the database return false and change nothing.
    EXPECT_FALSE(registry.UnloadDatabase("user://held.xml"));
    EXPECT_FALSE(registry.FreeDatabase(db));
    EXPECT_EQ(registry.GetDatabase("user://held.xml"), db);
    EXPECT_STREQ("1", db->GetValue("a", "n", "v"));
    // The last holder's release frees it; the next look-up reads the file again.
    registry.ReleaseDatabase(db);
    EXPECT_TRUE(IsRegistered(registry, db));
    registry.ReleaseDatabase(db);
    // The database is freed by now, so db may only be compared.
    EXPECT_FALSE(IsRegistered(registry, db));
    DataManDatabase *again = registry.GetDatabase("user://held.xml");
    // Without a hold FreeDatabase succeeds at once; null is refused with false.
    EXPECT_TRUE(registry.FreeDatabase(again));
    EXPECT_FALSE(registry.FreeDatabase(nullptr));
}

TEST_F(DataManFiles, RegistryLoadsEachFileOnceHoweverItsNameIsSpelled) {
    ASSERT_TRUE(tree.WriteUser("r.xml", std::string(kDeclaration) +
                                            "<array id=\"a\"><node id=\"n\" v=\"1\"/></array>"));
    // A file that is not found is still registered as an empty database under its name.
    DataManDatabase *missing = registry.GetDatabase("user://later.xml");
    EXPECT_STREQ(missing->GetFileName(), "user://later.xml");
    EXPECT_EQ(log.Count(RecordingLog::POPUP, "XML Array File 'user://later.xml' not found!\n"), 1);
    ASSERT_TRUE(tree.WriteUser("later.xml", TempTree::Read(tree.UserPath("r.xml"))));
    // The file exists by now, but the registered empty record is returned and the disk is not read
    // again. Only the unload below makes the next look-up load it.
    EXPECT_EQ(registry.GetDatabase("user://later.xml"), missing);
    EXPECT_EQ(missing->GetArrayCount(), 0);
    registry.UnloadDatabase("user://later.xml");
    EXPECT_EQ(registry.GetArraySize("user://later.xml", "a"), 1);

    DataManDatabase *db = registry.GetDatabase("user://r.xml");
    // Neither the case of the letters nor a "./" in the path makes a second record.
    EXPECT_EQ(registry.GetDatabase("user://R.xml"), db);
    EXPECT_EQ(registry.GetDatabase("user://./r.xml"), db);
    EXPECT_STREQ(registry.GetValue("user://r.xml", "a", "n", "v"), "1");
    EXPECT_STREQ(registry.GetValueByIndex("user://r.xml", "a", 0, "v"), "1");
    EXPECT_NE(registry.GetArray("user://r.xml", "a"), nullptr);
    registry.FreeDatabase(db);
    EXPECT_FALSE(IsRegistered(registry, db));

    // No such file exists, yet the new database is registered, and an ordinary look-up then finds
    // the same record.
    DataManDatabase *created = registry.GetOrCreateDatabase("user://made.xml");
    EXPECT_EQ(created->GetArrayCount(), 0);
    EXPECT_EQ(registry.GetDatabase("user://made.xml"), created);

    // An ending that is not supported gives an empty database and a popup, never null, so the call
    // can be chained.
    EXPECT_EQ(registry.GetDatabase("user://data.json")->GetArrayCount(), 0);
    EXPECT_EQ(log.Count(RecordingLog::POPUP, "Unknown database file type 'user://data.json'.\n"
                                             "Supported formats are: .csv .xml"),
              1);
}

// Screens are preloaded on a loader thread while the frame thread goes on using the registry, so
// both may ask for databases at once. Each file must still get exactly one record, found complete
// by every thread, and the list must survive growing while others search it.
TEST_F(DataManFiles, ThreadsAskingAtOnceShareOneCompleteRecordPerFile) {
    const int kFiles = 40; // past the list's first block of 32 slots
    // The names are complete before any look-up starts, so the callbacks only read them.
    std::vector<std::string> names;
    for (int f = 0; f < kFiles; f++) {
        ASSERT_TRUE(
            tree.WriteUser("f" + std::to_string(f) + ".xml", kvtest::DatabaseFileText(20, f)));
        names.push_back("user://f" + std::to_string(f) + ".xml");
    }
    // Each round starts with a new registry, because only the first look-up of a file can collide
    // with another thread still loading it.
    for (int round = 0; round < 10; round++) {
        DataMan shared;
        // The first callback looks a file up and the second tells whether the record is complete,
        // which here means all 20 arrays. A record handed out before its load has ended would fail
        // the second.
        kvtest::LookupRecords records = kvtest::LookUpTogether(
            6, kFiles, [&](int f) { return (const void *)shared.GetDatabase(names[f].c_str()); },
            [](const void *db) { return ((const DataManDatabase *)db)->GetArrayCount() == 20; });
        EXPECT_EQ(shared.GetDatabaseCount(), kFiles) << "round " << round;
        EXPECT_EQ(kvtest::DifferencesBetweenThreads(records), "") << "round " << round;
        // One failing round is enough; further ones would only repeat the message.
        if (HasFailure())
            break;
    }
}

TEST_F(DataManFiles, QuotesBackslashesAndMarkupSurviveSaveAndLoad) {
    const char *name = "Bob \"the Baron\" \\o/ & co";
    const char *plain_text = "plain text & more";
    const char *marked_text = "say \"hi\" <b> \\n";
    DataManDatabase *db = registry.GetOrCreateDatabase("user://profile.xml");
    DataManArray *array = db->AddArray("!INFO");
    array->SetAttribute("owner", name);
    db->SetValue("!INFO", "player", "name", name);
    db->SetValue("!INFO", "plain", "DATA", plain_text);
    db->SetValue("!INFO", "marked", "DATA", marked_text);
    // A ">" is enough to move the value from element text into a DATA attribute, as the bytes
    // below show. A plain "&" is not.
    db->SetValue("!INFO", "compared", "DATA", "more > less");
    db->SetValue("!INFO", "blank", "DATA", "  ");
    ASSERT_TRUE(db->Save("user://profile.xml", false));

    std::string bytes = TempTree::Read(tree.UserPath("profile.xml"));
    // The unscrambled file holds exactly what ToXmlText() gives, so the text checks below apply to
    // both.
    EXPECT_EQ(bytes, TextOf(*db));
    EXPECT_NE(bytes.find("\t\t<node id=\"plain\" >plain text & more</node>\n"), std::string::npos);
    EXPECT_NE(bytes.find("\t\t<node id=\"compared\" DATA=\"more > less\" />\n"), std::string::npos);
    // In the file a quote is written as \" and a backslash as \\, while < and > stand as they are
    // inside the quotes.
    EXPECT_NE(bytes.find("\t\t<node id=\"marked\" DATA=\"say \\\"hi\\\" <b> \\\\n\" />\n"),
              std::string::npos);

    // Without the unload the look-up would return the database still in memory and the file would
    // not be tested.
    registry.UnloadDatabase("user://profile.xml");
    db = registry.GetDatabase("user://profile.xml");
    EXPECT_STREQ(db->GetArray("!INFO")->GetAttribute("owner"), name);
    EXPECT_STREQ(db->GetValue("!INFO", "player", "name"), name);
    EXPECT_STREQ(db->GetValue("!INFO", "plain", "DATA"), plain_text);
    EXPECT_STREQ(db->GetValue("!INFO", "marked", "DATA"), marked_text);
    EXPECT_STREQ(db->GetValue("!INFO", "compared", "DATA"), "more > less");
    EXPECT_STREQ(db->GetValue("!INFO", "blank", "DATA"), "  ");
    // Writing the loaded database gives the same bytes again, so repeated saves do not pile up
    // escapes.
    EXPECT_EQ(TextOf(*db), bytes);
    // What this writer wrote reads back without a markup complaint.
    EXPECT_EQ(log.CountContaining(RecordingLog::POPUP, "expecting"), 0);
}

// A damaged file the reader took in can hold names no tag can carry; written as they are, they
// made the next load fail, and a player's whole profile was set aside. They are left out instead.
TEST_F(DataManFiles, NamesATagCannotCarryAreLeftOutSoTheFileReadsBack) {
    DataManDatabase *db = registry.GetOrCreateDatabase("user://odd.xml");
    db->SetValue("!INFO", "name", "value", "Ann");
    DataManNode *name = db->GetArray("!INFO")->GetNode("name");
    // Ten names that would break the tag or be read as something else, the empty one included.
    // With "a<b" on the array below they make the 11 values the log has to report.
    for (const char *odd : {"va\" value", "two words", "a=b", "x/>", "<y", "a&b", "back\\slash",
                            "q'uote", "tab\there", ""})
        name->SetAttribute(odd, "gone");
    // Set after the odd names, to show that the writer leaves those out one by one and goes on
    // with the rest.
    name->SetAttribute("kept", "yes");
    db->GetArray("!INFO")->SetAttribute("a<b", "gone");
    db->GetArray("!INFO")->SetAttribute("ok", "1");

    // Hides the fixture's log under the same name, so that the count covers only what happens from
    // here on.
    RecordingLog log;
    ASSERT_TRUE(db->Save("user://odd.xml", false));
    EXPECT_EQ(1, log.CountContaining(RecordingLog::LOG, "'user://odd.xml': 11 values under names "
                                                        "that cannot be written are left out"));
    registry.UnloadDatabase("user://odd.xml");
    // LoadDatabase returns null for a text that is not whole, so a result already shows that the
    // file reads back to its end.
    DataManDatabase *again = registry.LoadDatabase("user://odd.xml");
    ASSERT_NE(nullptr, again) << TempTree::Read(tree.UserPath("odd.xml"));
    EXPECT_STREQ("1", again->GetArray("!INFO")->GetAttribute("ok"));
    // The array's id does not count as an attribute; the node's does, which makes 3 below: id,
    // value and kept.
    EXPECT_EQ(1, again->GetArray("!INFO")->GetAttributeCount());
    DataManNode *back = again->GetArray("!INFO")->GetNode("name");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(3, back->GetAttributeCount());
    EXPECT_STREQ("Ann", back->GetAttribute("value"));
    EXPECT_STREQ("yes", back->GetAttribute("kept"));
}

// Every array (id and own attributes) and its nodes in order, one line per array.
std::string Dump(const DataManDatabase &db) {
    // Array attributes need a value here, since it is joined on directly. Node values may be null,
    // which NodesOf() shows as "(null)".
    std::string out;
    for (int a = 0; a < db.GetArrayCount(); a++) {
        const DataManArray *array = db.GetArrayByIndex(a);
        out += std::string(array->GetId() != nullptr ? array->GetId() : "(no id)");
        for (int i = 0; i < array->GetAttributeCount(); i++)
            out +=
                std::string(" ") + array->GetAttributeName(i) + "=" + array->GetAttributeValue(i);
        out += ":\n" + NodesOf(array);
    }
    return out;
}

// Nodes without attributes are written as "<node />"; read back as closing tags they were lost
// and every later node of the array moved down one index.
TEST_F(DataManFiles, SaveAndLoadGiveBackEveryNodeInOrder) {
    DataManDatabase *db = registry.GetOrCreateDatabase("user://round.xml");
    DataManArray *mixed = db->AddArray("mixed");
    mixed->SetAttribute("version", "3");
    // Nameless, empty nodes stand at the start, in the middle and at the end, at indexes 0, 2 and
    // 7, because losing one shifts the nodes after it.
    mixed->AddNode(nullptr);
    mixed->AddNode("first")->SetAttribute("x", "1");
    mixed->AddNode(nullptr);
    // Nodes with nothing but text, once in a form that can be element text and once with markup
    // that has to go into a DATA attribute.
    mixed->AddNode(nullptr)->SetAttribute("DATA", "only text");
    mixed->AddNode(nullptr)->SetAttribute("DATA", "<marked> text");
    // Id, seven letters and DATA are more than five attributes, so this node takes the form with
    // one attribute per line, with text as well.
    DataManNode *wide = mixed->AddNode("wide");
    for (const char *name : {"a", "b", "c", "d", "e", "f", "g"})
        wide->SetAttribute(name, name);
    wide->SetAttribute("DATA", "wide text");
    mixed->AddNode(nullptr)->SetAttribute("k", "v");
    mixed->AddNode(nullptr);
    db->AddArray("lone")->AddNode(nullptr);
    db->AddArray("none");
    const std::string before = Dump(*db);
    // The state before the save is pinned down first, so that a later difference can only come
    // from writing or reading.
    ASSERT_EQ(before, "mixed version=3:\n"
                      "\n"
                      "id=first,x=1\n"
                      "\n"
                      "DATA=only text\n"
                      "DATA=<marked> text\n"
                      "id=wide,a=a,b=b,c=c,d=d,e=e,f=f,g=g,DATA=wide text\n"
                      "k=v\n"
                      "\n"
                      "lone:\n"
                      "\n"
                      "none:\n");
    ASSERT_TRUE(db->Save("user://round.xml", false));

    registry.UnloadDatabase("user://round.xml");
    db = registry.GetDatabase("user://round.xml");
    EXPECT_EQ(Dump(*db), before);
    // The node after the wide one. Had the empty nodes at 0 and 2 been lost, it would have moved
    // to index 4.
    EXPECT_STREQ(db->GetValueByIndex("mixed", 6, "k"), "v");
    EXPECT_EQ(TextOf(*db), TempTree::Read(tree.UserPath("round.xml")));
    EXPECT_EQ(log.CountContaining(RecordingLog::POPUP, "Dataman"), 0);
}

TEST_F(DataManFiles, ScrambledSaveLoadsUnderXmlAndDatNames) {
    DataManDatabase *db = registry.GetOrCreateDatabase("user://s.xml");
    db->SetValue("a", "n", "v", "secret");
    // The second argument asks for the scrambled form; the tests with readable files pass false.
    ASSERT_TRUE(db->Save("user://s.xml", true));
    std::string bytes = TempTree::Read(tree.UserPath("s.xml"));
    EXPECT_TRUE(IsScrambledBuffer(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    // The same bytes under another ending, in capitals. The look-ups below do not say that the
    // file is scrambled; the loader has to find that out itself.
    ASSERT_TRUE(tree.WriteUser("s.DAT", bytes));

    registry.UnloadDatabase("user://s.xml");
    EXPECT_STREQ(registry.GetValue("user://s.xml", "a", "n", "v"), "secret");
    EXPECT_STREQ(registry.GetValue("user://s.DAT", "a", "n", "v"), "secret");
}

TEST_F(DataManFiles, SaveStoppedBeforeTheRenameLeavesTheOldFileWhole) {
    ASSERT_TRUE(tree.WriteUser("keep.xml", "old contents"));
    DataManDatabase *db = registry.GetOrCreateDatabase("user://keep.xml");
    db->SetValue("a", "n", "v", "new");
    // A hook that returns false stops the save before the finished file takes the old one's place.
    KVI_SetSaveFaultHook([](const char *) { return false; });
    EXPECT_FALSE(db->Save("user://keep.xml", false));
    EXPECT_EQ(TempTree::Read(tree.UserPath("keep.xml")), "old contents");
    EXPECT_EQ(
        log.Count(RecordingLog::POPUP, "Unable to open file 'user://keep.xml' for writing.\n"), 1);
    KVI_SetSaveFaultHook(nullptr);
    // The stopped save must not leave a temporary file next to the old one.
    EXPECT_EQ(FilesIn(tree.UserDir()), std::vector<std::string>{"keep.xml"});

    // The failure changes nothing in the database, so the same save succeeds once the hook is
    // gone.
    EXPECT_TRUE(db->Save("user://keep.xml", false));
    EXPECT_EQ(TempTree::Read(tree.UserPath("keep.xml")), TextOf(*db));
}

TEST_F(DataManFiles, SaveRefusesOtherEndingsAndUnwritableNames) {
    DataManDatabase *db = registry.GetOrCreateDatabase("user://x.xml");
    db->SetValue("a", "n", "v", "1");
    // CSV can be read but not saved, although the message names it among the supported formats.
    EXPECT_FALSE(db->Save("user://x.csv", false));
    EXPECT_EQ(log.Count(RecordingLog::POPUP, "Unknown database file type 'user://x.csv'.\n"
                                             "Supported formats are: .csv .xml"),
              1);
    for (const char *path : {"relative.xml", "user://../escape.xml", "user://no/folder/x.xml"}) {
        EXPECT_FALSE(db->Save(path, false)) << path;
        EXPECT_EQ(log.Count(RecordingLog::POPUP,
                            std::string("Unable to open file '") + path + "' for writing.\n"),
                  1)
            << path;
    }
    // Shorter than any ending, so comparing the last characters must not reach back before the
    // start of the name.
    EXPECT_FALSE(db->Save("a", false));
    // Being refused is not enough; no file may have appeared outside the user folder either.
    EXPECT_FALSE(TempTree::Exists(tree.Root() + "/data/escape.xml"));
}

// A file cut short (a crash in the middle of a write) must not pass for a whole database.
TEST_F(DataManFiles, LoadSaysWhetherTheWholeTextWasRead) {
    DataManDatabase source;
    source.SetValue("!INFO", "name", "value", "Ann");
    source.SetValue("MAP", "cell_1", "stars", "3");
    const std::string whole = TextOf(source);
    source.Clear();
    // The cuts fall at set places: "Ann" + 2 leaves "An" with its quote open, and "cell_1" - 4
    // goes back over id=" and ends right after "<node ". With only the root's end missing, each
    // array is closed and the load still counts as whole.
    struct Case {
        const char *what;
        std::string bytes; // "(none)": no file
        bool loaded;
        bool reported_cut; // the loader's own line; files that do not open are reported earlier
    } cases[] = {
        {"whole", whole, true, false},
        {"without the root's end", whole.substr(0, whole.rfind("</root>")), true, false},
        {"cut inside an array", whole.substr(0, whole.rfind("</array>")), false, true},
        {"cut inside a value", whole.substr(0, whole.find("Ann") + 2), false, true},
        {"cut inside a tag", whole.substr(0, whole.find("cell_1") - 4), false, true},
        {"empty", "", false, true},
        {"not XML", "name=Ann\n", false, false},
        {"missing", "(none)", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The "missing" case needs the file of the case before it gone.
        remove(tree.UserPath("t.xml").c_str());
        if (c.bytes != "(none)") {
            ASSERT_TRUE(tree.WriteUser("t.xml", c.bytes));
        }
        // Emptied for each case, so that the count below is 0 or 1 for that case alone.
        log.Clear();
        DataManDatabase db;
        EXPECT_EQ(c.loaded, db.Load("user://t.xml"));
        EXPECT_EQ(c.reported_cut ? 1 : 0,
                  log.CountContaining(RecordingLog::LOG,
                                      "DataManDatabase::LoadXml 'user://t.xml' is not whole: "));
        db.Clear();
    }
}

TEST_F(DataManFiles, LoadDatabaseRegistersOnlyWhatLoadedWhole) {
    DataManDatabase source;
    source.SetValue("MAP", "cell_1", "stars", "3");
    const std::string whole = TextOf(source);
    source.Clear();
    ASSERT_TRUE(tree.WriteUser("whole.xml", whole));
    ASSERT_TRUE(tree.WriteUser("cut.xml", whole.substr(0, whole.rfind("</array>"))));

    DataManDatabase *loaded = registry.LoadDatabase("user://whole.xml");
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetValue("MAP", "cell_1", "stars"), "3");
    EXPECT_EQ(registry.GetDatabase("user://whole.xml"), loaded);
    // Loading a registered file again returns the same record and makes no second one.
    EXPECT_EQ(registry.LoadDatabase("user://whole.xml"), loaded);

    // Here a cut file gives null, whereas GetDatabase, as the end of this test shows, returns the
    // part it could read.
    EXPECT_EQ(registry.LoadDatabase("user://cut.xml"), nullptr);
    EXPECT_EQ(log.CountContaining(RecordingLog::LOG,
                                  "DataManDatabase::LoadXml 'user://cut.xml' is not whole: "),
              1);
    EXPECT_EQ(registry.LoadDatabase("user://missing.xml"), nullptr);
    EXPECT_EQ(registry.GetDatabaseCount(), 1);
    // Nothing of the failed loads stays behind under their names.
    EXPECT_EQ(registry.GetOrCreateDatabase("user://cut.xml")->GetArrayCount(), 0);
    // GetDatabase keeps what it could read, as before.
    registry.UnloadDatabase("user://cut.xml");
    // The unload above dropped the empty record just created, so this look-up reads the file and
    // keeps the one node that precedes the cut.
    EXPECT_EQ(registry.GetDatabase("user://cut.xml")->GetArraySize("MAP"), 1);
}

// Names asked for that name no file (a script makes them up) are not kept for the run: of the
// empty databases such look-ups leave, only the newest few stay registered. One written to since,
// one a manager holds and one that read part of its file stay.
TEST_F(DataManFiles, EmptyDatabasesOfFilesThatDidNotLoadAreNotKeptForTheRun) {
    DataManDatabase source;
    source.SetValue("MAP", "cell_1", "stars", "3");
    const std::string whole = TextOf(source);
    source.Clear();
    ASSERT_TRUE(tree.WriteUser("cut.xml", whole.substr(0, whole.rfind("</array>"))));
    // No such file exists. This database starts as one of the empty ones and is worth keeping only
    // because of the value set next.
    DataManDatabase *written = registry.GetDatabase("user://written.xml");
    written->SetValue("a", "n", "v", "1");
    DataManDatabase *held = registry.GetDatabase("user://held.xml");
    registry.HoldDatabase(held);
    DataManDatabase *cut = registry.GetDatabase("user://cut.xml");
    DataManDatabase *newest = nullptr;
    // Far more failed look-ups than are kept, so each of the three databases above would be
    // dropped if it counted as an empty one.
    for (int i = 0; i < 1000; i++)
        newest = registry.GetDatabase(("user://made-up-" + std::to_string(i) + ".xml").c_str());
    // The three that must stay, plus at most the number of failed loads the registry keeps.
    EXPECT_LE(registry.GetDatabaseCount(), 3 + KV_FAILED_LOADS_KEPT);
    EXPECT_TRUE(IsRegistered(registry, newest));
    EXPECT_TRUE(IsRegistered(registry, written));
    EXPECT_TRUE(IsRegistered(registry, held));
    EXPECT_TRUE(IsRegistered(registry, cut));
    // With no file on disk, the value can only come from the record still registered.
    EXPECT_STREQ("1", registry.GetDatabase("user://written.xml")->GetValue("a", "n", "v"));
    EXPECT_EQ(1, registry.GetDatabase("user://cut.xml")->GetArraySize("MAP"));
    // The hold is given back before the registry is destroyed.
    registry.ReleaseDatabase(held);
}

} // namespace
