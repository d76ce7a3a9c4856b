// test-labels: threads
#include "engine-database.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <string>
#include <vector>

#include "atomic-file.h"
#include "concurrent-lookups.h"
#include "file-system-table.h"
#include "recording-log.h"
#include "temp-tree.h"

namespace {

// The literal ends with the root element still open, so arrays appended to it land inside the
// root.
const char *const kDeclaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n";

// Returns the names without the two dot entries. A folder that cannot be opened gives the same
// empty list as an empty one. The order is whatever readdir delivers, so a comparison with a fixed
// list is only reliable while one file is expected.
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

// Takes over the buffer that ToXmlText returns and releases it with free once it is copied.
// Building the string from pointer and length keeps a zero byte inside the text visible to a
// comparison, and a null buffer becomes a word that no XML text equals.
std::string TextOf(const KV_DataMan &db) {
    int length = 0;
    char *text = db.ToXmlText(&length);
    std::string out = text != nullptr ? std::string(text, (size_t)length) : "(null)";
    free(text);
    return out;
}

// White space counts here. Node a has one pair besides its id and stays on one line, while node b
// has three and gets a new line for each of them and for the closing mark. An array with nodes has
// a blank line before its end tag, and an empty array has none.
TEST(EngineDatabase, WriterProducesTheFileShapeByteForByte) {
    KV_DataMan db;
    // SetValue makes the array and the node when they are not there yet, so the three calls for b
    // fill one node instead of adding three.
    db.SetValue("items", "a", "x", "1");
    db.SetValue("items", "b", "p", "1");
    db.SetValue("items", "b", "q", "2");
    db.SetValue("items", "b", "r", "3");
    db.AddArray("empty");
    EXPECT_EQ(TextOf(db), std::string(kDeclaration) +
                              "\n"
                              "\t<array id=\"items\">\n"
                              "\t\t<node id=\"a\" x=\"1\" />\n"
                              "\t\t<node id=\"b\" \n\t\t p=\"1\" \n\t\t q=\"2\" \n\t\t r=\"3\" "
                              "\n\t\t />\n"
                              "\n"
                              "\t</array>\n"
                              "\n"
                              "\t<array id=\"empty\">\n"
                              "\t</array>\n"
                              "</root>\n");
    db.Clear();
}

// Allocations made by this thread while counting, seen through the sanitizers' allocator hooks
// (the tests run under AddressSanitizer; without it the hooks do not exist).
extern "C" __attribute__((weak)) int
__sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                          void (*free_hook)(const volatile void *));

// Kept per thread because the hooks see allocations from the whole process; another thread's work
// would otherwise be added to the count.
thread_local bool counting_allocations = false;
thread_local int allocations_counted = 0;

// This runs inside the allocation itself, so it must not allocate. Bumping a plain integer is all
// it does.
void CountAllocation(const volatile void *, size_t) {
    if (counting_allocations)
        allocations_counted++;
}

void IgnoreFree(const volatile void *) {}

// A save's text grows with the file: a writer that grows its buffer to the exact size of every
// value copies the whole text once per value (470 ms for 64,000 nodes). Doubling makes the
// number of reallocations logarithmic in the text's size.
TEST(EngineDatabase, WriterGrowsItsTextGeometrically) {
    // The weak declaration lets the program link without a sanitizer. The function's address is
    // then null, and the test is skipped instead of calling it.
    if (__sanitizer_install_malloc_and_free_hooks == nullptr)
        GTEST_SKIP() << "allocator hooks need a sanitizer build";
    // A static initializer runs once per process, so repeating the test does not install a second
    // pair of hooks that would count each allocation twice.
    static bool installed =
        __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree) != 0;
    ASSERT_TRUE(installed);
    KV_DataMan db;
    EngineDataArray *array = db.AddArray("big");
    for (int n = 0; n < 5000; n++) {
        EngineDataNode *node = array->AddNode(nullptr);
        node->SetAttribute("id", std::to_string(n).c_str());
        node->SetAttribute("value", "some text");
    }
    counting_allocations = true;
    allocations_counted = 0;
    int length = 0;
    char *text = db.ToXmlText(&length);
    // Counting ends before the assertions, which may allocate memory for their own messages.
    counting_allocations = false;
    ASSERT_NE(text, nullptr);
    // Guards the limit below: a writer that produced little or no text would also make few
    // allocations. At least 30 characters per node show that the nodes were really written.
    EXPECT_GT(length, 5000 * 30);
    // The text is about 200 KB. Doubling reaches that in 18 steps even from a single byte, while
    // growing for each value would take thousands, so 40 separates the two with room for a few
    // other allocations.
    EXPECT_LT(allocations_counted, 40);
    free(text);
    db.Clear();
}

class EngineDatabaseFiles : public ::testing::Test {
  protected:
    // Loads text saved as user://<name> through the file system, as the core does once its
    // interface table exists.
    KV_DataMan *LoadText(const std::string &name, const std::string &text) {
        EXPECT_TRUE(tree.WriteUser(name, text));
        KV_DataMan *db = new KV_DataMan();
        // Recorded before loading, so that TearDown frees the database even if the test ends at a
        // failed assertion. The result of Load is dropped on purpose, because callers look at the
        // contents or at the log instead.
        loaded.push_back(db);
        db->Load(("user://" + name).c_str());
        return db;
    }
    void TearDown() override {
        for (KV_DataMan *db : loaded) {
            db->Clear();
            delete db;
        }
        // Databases reached through the registry are in this list and not in the vector above, so
        // the two loops do not delete one object twice.
        for (int i = 0; i < list.Count(); i++) {
            list[i]->Clear();
            delete list[i];
        }
        // The hook stays set until it is replaced. Without this line, a test that stopped while
        // its hook was in place would make later saves fail.
        KVI_SetSaveFaultHook(nullptr);
    }

    TempTree tree;
    FileSystemTable files;
    RecordingLog log;
    std::vector<KV_DataMan *> loaded;
    KV_DataManList list;
};

TEST_F(EngineDatabaseFiles, LoaderBuildsArraysNodesAndElementTexts) {
    KV_DataMan *db =
        LoadText("a.xml", std::string(kDeclaration) + "<array id=\"one\">\n"
                                                      "  <node id=\"t\" k=\"v\">some text</node>\n"
                                                      "  <node id=\"e\"></node>\n"
                                                      "  <node ID=\"first\" id=\"second\"/>\n"
                                                      "  <other x=\"1\"/>\n"
                                                      "  <node id=\"after\"/>\n"
                                                      "</array>\n"
                                                      "<ARRAY><node id=\"n\"/></ARRAY>\n"
                                                      "<array id=\"closed\"/>\n"
                                                      "</root>\n");
    // The array that closes itself is not created, so two remain out of three tags. The first
    // holds t, e, the node with two ids and after; the second holds n. That gives the 4 + 1 = 5
    // nodes in the summary line checked at the end.
    ASSERT_EQ(db->GetArrayCount(), 2);
    EngineDataArray *one = db->GetArray("one");
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->GetNodeCount(), 4);
    // Text between the tags is stored as an attribute named DATA. The empty element e gets no such
    // attribute, which leaves it with its id alone.
    EXPECT_STREQ(db->GetValue("one", "t", "DATA"), "some text");
    EXPECT_STREQ(db->GetValue("one", "t", "k"), "v");
    EXPECT_EQ(one->GetNode("e")->GetAttributeCount(), 1);
    // Attribute names of a node are told apart by case, so ID and id are both kept, and the
    // lower-case one supplies the node's id although it comes second.
    EngineDataNode *both = one->GetNodeByIndex(2);
    EXPECT_STREQ(both->GetId(), "second");
    EXPECT_STREQ(both->GetAttribute("ID"), "first");
    EXPECT_STREQ(both->GetAttribute("id"), "second");
    EXPECT_NE(one->GetNode("after"), nullptr);
    EXPECT_EQ(log.CountContaining(RecordingLog::POPUP, "'other' is not one of them."), 1);
    // Top-level "array" in any case; an array tag without id is found with a null id.
    EXPECT_EQ(db->GetArraySize(nullptr), 1);
    EXPECT_EQ(log.Count(RecordingLog::PRINT, "2 Arrays loaded with total 5 nodes."), 1);
}

TEST_F(EngineDatabaseFiles, ArrayTagTakesItsFirstIdInAnyCaseAndNothingElse) {
    // The framework's loader differs here (last id, exact case, other attributes kept).
    KV_DataMan *db = LoadText("ids.xml", std::string(kDeclaration) +
                                             "<array ID=\"first\" kind=\"k\" id=\"second\">\n"
                                             "  <node id=\"n\"/>\n"
                                             "</array>\n</root>\n");
    ASSERT_EQ(db->GetArrayCount(), 1);
    // For an array tag ID and id are the same name and the first one wins. This is the reverse of
    // the rule for nodes, where the exact spelling decides.
    EXPECT_STREQ(db->GetArrayByIndex(0)->GetId(), "first");
    EXPECT_EQ(db->GetArraySize("first"), 1);
    EXPECT_EQ(db->GetArray("second"), nullptr);
}

TEST_F(EngineDatabaseFiles, FileWithoutDeclarationLosesItsFirstArray) {
    // With no declaration line the first array is dropped, and loading goes on normally with the
    // second. Text made by hand therefore needs that line for its first array to count.
    KV_DataMan *db = LoadText("nodecl.xml", "<root>\n<array id=\"lost\"><node id=\"a\"/></array>\n"
                                            "<array id=\"kept\"><node id=\"b\"/></array>\n"
                                            "</root>\n");
    EXPECT_EQ(db->GetArray("lost"), nullptr);
    EXPECT_EQ(db->GetArraySize("kept"), 1);
}

TEST_F(EngineDatabaseFiles, MissingOrRefusedFileLeavesAnEmptyDatabaseAndSaysSo) {
    KV_DataMan *db = new KV_DataMan();
    loaded.push_back(db);
    EXPECT_FALSE(db->Load("user://missing.xml"));
    EXPECT_EQ(db->GetArrayCount(), 0);
    // The name is stored although the load failed, so a caller can still report which file was
    // asked for.
    EXPECT_STREQ(db->GetFileName(), "user://missing.xml");
    EXPECT_EQ(log.Count(RecordingLog::POPUP, "KV_XML Array File 'user://missing.xml' not found!"),
              1);

    // The text starts with a UTF-8 byte order mark. Its first byte is EF, which is 239 in decimal,
    // the number expected in the popup. Refused contents also lead to the same "not found" message
    // as a missing file.
    EXPECT_FALSE(LoadText("bom.xml", "\xEF\xBB\xBF<root/>")->GetArrayCount() > 0);
    EXPECT_EQ(log.CountContaining(RecordingLog::POPUP, "is #239"), 1);
    EXPECT_EQ(log.Count(RecordingLog::POPUP, "KV_XML Array File 'user://bom.xml' not found!"), 1);

    // No such file was written, yet the expected message is about the type: the ending of the name
    // decides before the contents could matter.
    EXPECT_FALSE(db->Load("user://data.csv"));
    EXPECT_EQ(log.Count(RecordingLog::POPUP, "Unknown database file type 'user://data.csv'.\n"
                                             "Supported formats are: .xml"),
              1);
}

TEST_F(EngineDatabaseFiles, RegistryLoadsOnceAndComparesNamesWithoutCase) {
    ASSERT_TRUE(tree.WriteUser("reg.xml", std::string(kDeclaration) +
                                              "<array id=\"a\"><node id=\"n\" v=\"1\"/></array>"
                                              "</root>"));
    KV_DataMan *first = KVI_GetDataMan(&list, "user://reg.xml");
    ASSERT_NE(first, nullptr);
    // The file is spoiled after the first lookup. Getting the same pointer and the old value
    // afterwards shows that the second lookup did not read the disk again, even with the name in
    // other letters.
    ASSERT_TRUE(tree.WriteUser("reg.xml", "not xml any more"));
    EXPECT_EQ(KVI_GetDataMan(&list, "USER://REG.XML"), first);
    EXPECT_STREQ(KVI_DataManGetValue(&list, "user://reg.xml", "a", "n", "v"), "1");
    EXPECT_STREQ(KVI_DataManGetValueByIndex(&list, "user://reg.xml", "a", 0, "v"), "1");
    EXPECT_EQ(KVI_DataManGetArraySize(&list, "user://reg.xml", "a"), 1);

    // A failed load is registered too. The file written after it stays unseen, because the next
    // lookup finds the empty record under that name.
    KV_DataMan *missing = KVI_GetDataMan(&list, "user://later.xml");
    ASSERT_TRUE(tree.WriteUser("later.xml", std::string(kDeclaration) +
                                                "<array id=\"a\"><node id=\"n\"/></array>"));
    EXPECT_EQ(KVI_GetDataMan(&list, "user://later.xml"), missing);
    EXPECT_EQ(missing->GetArrayCount(), 0);
    // Takes the empty record out of the registry, so the next lookup reads the file afresh. The
    // pointer in missing must not be used from here on.
    KVI_FreeDataMan(&list, "USER://later.xml");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(KVI_GetDataMan(&list, "user://later.xml")->GetArraySize("a"), 1);

    KV_DataMan *created = KVI_GetOrCreateDataMan(&list, "user://new.xml");
    EXPECT_EQ(created->GetArrayCount(), 0);
    EXPECT_EQ(KVI_GetOrCreateDataMan(&list, "user://NEW.xml"), created);
    // The three are reg.xml, later.xml as loaded the second time, and new.xml.
    EXPECT_EQ(list.Count(), 3);
}

TEST_F(EngineDatabaseFiles, QuotesAndBackslashesSurviveSaveAndLoad) {
    KV_DataMan db;
    // The value ends in a backslash followed by a quote, the hardest case for the escaping.
    // Written out it becomes three backslashes and a quote, and then comes the quote that closes
    // the attribute.
    const char *value = "say \"hi\" to C:\\dir\\ and \\\"";
    db.SetValue("players", "p1", "name", value);
    // Follows the difficult value on purpose: if the reader missed the end of name, this pair
    // would be swallowed or spoiled.
    db.SetValue("players", "p1", "after", "x");
    std::string path = tree.UserPath("saved.xml");
    ASSERT_TRUE(db.Save(path.c_str()));
    std::string bytes = TempTree::Read(path);
    // Save must put exactly the text of ToXmlText on disk, with nothing added or converted.
    EXPECT_EQ(bytes, TextOf(db));
    EXPECT_NE(bytes.find("name=\"say \\\"hi\\\" to C:\\\\dir\\\\ and \\\\\\\"\""),
              std::string::npos);

    KV_DataMan *again = new KV_DataMan();
    loaded.push_back(again);
    ASSERT_TRUE(again->Load("user://saved.xml"));
    EXPECT_STREQ(again->GetValue("players", "p1", "name"), value);
    EXPECT_STREQ(again->GetValue("players", "p1", "after"), "x");
    db.Clear();
}

// Every array, node and attribute in order, as "array id: a=1,b=2 | (empty) | ..." lines.
std::string Dump(const KV_DataMan &db) {
    std::string out;
    for (int a = 0; a < db.GetArrayCount(); a++) {
        const EngineDataArray *array = db.GetArrayByIndex(a);
        out += std::string(array->GetId() != nullptr ? array->GetId() : "(no id)") + ":";
        for (int n = 0; n < array->GetNodeCount(); n++) {
            const EngineDataNode *node = array->GetNodeByIndex(n);
            out += n > 0 ? " | " : " ";
            // An array without nodes prints nothing after its colon, so a node without attributes
            // needs a word of its own to be told apart from no node at all.
            if (node->GetAttributeCount() == 0)
                out += "(empty)";
            for (int i = 0; i < node->GetAttributeCount(); i++)
                out += std::string(i > 0 ? "," : "") + node->GetAttributeAt(i)->GetName() + "=" +
                       node->GetAttributeAt(i)->GetValue();
        }
        out += "\n";
    }
    return out;
}

// Nodes without attributes are written as "<node />"; read back as closing tags they were lost
// and every later node of the array moved down one index.
TEST_F(EngineDatabaseFiles, SaveAndLoadGiveBackEveryNodeInOrder) {
    KV_DataMan db;
    EngineDataArray *mixed = db.AddArray("mixed");
    // Nodes without attributes stand first, in the middle and last, so that losing one shows at
    // whichever place it happens.
    mixed->AddNode(nullptr);
    mixed->AddNode("first")->SetAttribute("x", "1");
    mixed->AddNode(nullptr);
    mixed->AddNode(nullptr)->SetAttribute("DATA", "only text");
    // With its id this node has seven pairs, enough to make the writer put them on separate lines,
    // so that form is read back as well.
    EngineDataNode *wide = mixed->AddNode("wide");
    for (const char *name : {"a", "b", "c", "d", "e", "f"})
        wide->SetAttribute(name, name);
    mixed->AddNode(nullptr)->SetAttribute("k", "v");
    mixed->AddNode(nullptr);
    // An array added with a null id reports an empty string as its id, not null. That is why its
    // line in the dump starts with the bare colon instead of "(no id)".
    EngineDataArray *lone = db.AddArray(nullptr);
    lone->AddNode(nullptr);
    db.AddArray("none");
    db.AddArray("last")->AddNode("z");
    const std::string before = Dump(db);
    // The starting state is checked by itself first. Comparing only before and after would also
    // pass if the nodes had been lost while the database was being built.
    ASSERT_EQ(before, "mixed: (empty) | id=first,x=1 | (empty) | DATA=only text | "
                      "id=wide,a=a,b=b,c=c,d=d,e=e,f=f | k=v | (empty)\n"
                      ": (empty)\n"
                      "none:\n"
                      "last: id=z\n");

    std::string path = tree.UserPath("round.xml");
    ASSERT_TRUE(db.Save(path.c_str()));
    KV_DataMan *again = new KV_DataMan();
    loaded.push_back(again);
    ASSERT_TRUE(again->Load("user://round.xml"));
    EXPECT_EQ(Dump(*again), before);
    // Two empty nodes come before this one. Had they been dropped on loading, it would have moved
    // from index 5 to index 3.
    EXPECT_STREQ(again->GetValueByIndex("mixed", 5, "k"), "v");
    // Writing the loaded copy gives the same bytes again, so repeated saving and loading does not
    // slowly change a file.
    EXPECT_EQ(TextOf(*again), TempTree::Read(path));
    EXPECT_EQ(log.CountContaining(RecordingLog::POPUP, "Dataman"), 0);
    db.Clear();
}

TEST_F(EngineDatabaseFiles, ArrayWithoutIdIsWrittenWithoutOneAndLoadsBackSo) {
    KV_DataMan *db = LoadText("noid.xml", std::string(kDeclaration) +
                                              "<array><node id=\"n\"/></array></root>\n");
    ASSERT_NE(db->GetArray(nullptr), nullptr);
    std::string text = TextOf(*db);
    // The tag has to be bare. An id attribute with an empty value would not match this search.
    EXPECT_NE(text.find("\n\t<array>\n"), std::string::npos);
    KV_DataMan *again = LoadText("noid2.xml", text);
    EXPECT_EQ(again->GetArraySize(nullptr), 1);
}

TEST_F(EngineDatabaseFiles, SaveStoppedBeforeTheRenameLeavesTheOldFileWhole) {
    std::string path = tree.UserPath("keep.xml");
    ASSERT_TRUE(TempTree::Write(path, "old contents"));
    KV_DataMan db;
    db.SetValue("a", "n", "v", "new");
    // A hook that returns false makes Save give up before the target is replaced.
    KVI_SetSaveFaultHook([](const char *) { return false; });
    EXPECT_FALSE(db.Save(path.c_str()));
    EXPECT_EQ(TempTree::Read(path), "old contents");
    EXPECT_EQ(log.Count(RecordingLog::POPUP, "Unable to open file '" + path + "' for writing."), 1);
    KVI_SetSaveFaultHook(nullptr);
    // A stopped save may leave nothing of its own beside the old file, so the folder has to hold
    // just the one name.
    EXPECT_EQ(FilesIn(tree.UserDir()), std::vector<std::string>{"keep.xml"});

    EXPECT_TRUE(db.Save(path.c_str()));
    EXPECT_EQ(TempTree::Read(path), TextOf(db));
    // Save does not create missing parent folders; it reports failure.
    EXPECT_FALSE(db.Save((tree.UserDir() + "/no/such/folder/x.xml").c_str()));
    db.Clear();
}

// Fonts are generated, and product values asked for, on whatever thread wants them, so several
// threads reach the core's registry at once. Each file must still get exactly one record, found
// complete by every thread, and the list must survive growing while others search it.
TEST(EngineDatabaseRegistry, ThreadsAskingAtOnceShareOneCompleteRecordPerFile) {
    TempTree tree;
    // The interface pointer is global, so it is put aside here and restored after the last round.
    KvInterface *saved_kv = kv;
    kv = nullptr;          // host files: the loads need nothing but the registry itself
    const int kFiles = 40; // past the list's first block of 32 slots
    std::vector<std::string> paths;
    for (int f = 0; f < kFiles; f++) {
        paths.push_back(tree.UserPath("f" + std::to_string(f) + ".xml"));
        // The 20 has to match the number of arrays that the completeness check below looks for.
        ASSERT_TRUE(TempTree::Write(paths.back(), kvtest::DatabaseFileText(20, f)));
    }
    // A race shows up only with some timings, hence the repetition. Each round starts with an
    // empty list, so all 40 loads are contested again.
    for (int round = 0; round < 20; round++) {
        KV_DataManList list;
        // Six threads look up the same files. The second function tells whether a record is
        // complete: one handed out while still loading could have fewer than 20 arrays.
        kvtest::LookupRecords records = kvtest::LookUpTogether(
            6, kFiles, [&](int f) { return (const void *)KVI_GetDataMan(&list, paths[f].c_str()); },
            [](const void *db) { return ((const KV_DataMan *)db)->GetArrayCount() == 20; });
        // A higher count would mean that two threads had each added a record for the same file.
        EXPECT_EQ(list.Count(), kFiles) << "round " << round;
        EXPECT_EQ(kvtest::DifferencesBetweenThreads(records), "") << "round " << round;
        for (int i = 0; i < list.Count(); i++) {
            list[i]->Clear();
            delete list[i];
        }
        if (HasFailure())
            break;
    }
    kv = saved_kv;
}

// A node keeps its pairs in one block and moves their texts when one goes: the rest must keep
// their order and values, and nothing may be freed twice.
TEST(EngineDatabaseNodes, RemovingAnAttributeKeepsTheOthersInOrder) {
    // Two pairs share the name a, and the constructor keeps both. SetAttribute, in contrast,
    // changes the value of a name that already exists.
    const char *names[] = {"a", "ID", "b", "a"};
    const char *values[] = {"1", "x", "2", "3"};
    struct Case {
        const char *remove;
        const char *left;
    } cases[] = {
        {"a", "ID=x,b=2,a=3"}, // the first of two equal names only
        {"ID", "a=1,b=2,a=3"},
        {"b", "a=1,ID=x,a=3"},
        {"c", "a=1,ID=x,b=2,a=3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.remove);
        EngineDataNode node("x", names, values, 4);
        EXPECT_STREQ(node.GetId(), "x");
        // Removing c, which is not there, must report false and change nothing; the other three
        // cases report true.
        EXPECT_EQ(node.RemoveAttribute(c.remove), strcmp(c.remove, "c") != 0);
        std::string left;
        for (int i = 0; i < node.GetAttributeCount(); i++)
            left += std::string(i > 0 ? "," : "") + node.GetAttributeAt(i)->GetName() + "=" +
                    node.GetAttributeAt(i)->GetValue();
        EXPECT_EQ(left, c.left);
        // One past the end and below zero both give null instead of reading outside the block.
        EXPECT_EQ(node.GetAttributeAt(node.GetAttributeCount()), nullptr);
        EXPECT_EQ(node.GetAttributeAt(-1), nullptr);
        // Checks that a block shortened by a removal can still take a new pair, and that the pair
        // lands at the end.
        node.AppendAttribute("DATA", "text");
        EXPECT_STREQ(node.GetAttributeAt(node.GetAttributeCount() - 1)->GetValue(), "text");
    }
}

TEST(EngineDatabaseNodes, AttributeAndNodeOperations) {
    EngineDataArray array;
    EngineDataNode *node = array.AddNode("old");
    // Adding an id that is already present returns the existing node, not a second one.
    EXPECT_EQ(array.AddNode("old"), node);
    // Writing the id attribute renames the node in place: the old id no longer finds it, and the
    // pointer stays valid.
    node->SetAttribute("id", "new");
    EXPECT_EQ(array.GetNode("old"), nullptr);
    EXPECT_EQ(array.GetNode("new"), node);
    EXPECT_STREQ(node->GetAttribute("id"), "new");

    // Null creates a missing attribute with empty text but leaves an existing value alone, as the
    // second call with null shows.
    node->SetAttribute("a", nullptr);
    EXPECT_STREQ(node->GetAttribute("a"), "");
    node->SetAttribute("a", "1");
    node->SetAttribute("a", nullptr);
    EXPECT_STREQ(node->GetAttribute("a"), "1");
    node->SetAttribute("b", "2");
    EXPECT_TRUE(node->RemoveAttribute("a"));
    EXPECT_FALSE(node->RemoveAttribute("a"));
    // The id counts as an attribute and sits at index 0, so b is found at index 1.
    ASSERT_EQ(node->GetAttributeCount(), 2);
    EXPECT_STREQ(node->GetAttributeAt(1)->GetName(), "b");

    // Null never matches an existing node here. Each call adds another one, and looking up or
    // removing by null finds none, so the two nameless nodes are what remains at the end.
    EngineDataNode *anonymous = array.AddNode(nullptr);
    EXPECT_NE(array.AddNode(nullptr), anonymous);
    EXPECT_EQ(anonymous->GetAttributeCount(), 0);
    EXPECT_EQ(array.GetNode(nullptr), nullptr);
    EXPECT_TRUE(array.RemoveNode("new"));
    EXPECT_FALSE(array.RemoveNode(nullptr));
    EXPECT_EQ(array.GetNodeCount(), 2);

    // A new pair has no text yet and reads as zero. Numbers are held as text, which is why setting
    // one is checked through GetValue.
    EngineDataPair pair;
    EXPECT_EQ(pair.GetInt(), 0);
    EXPECT_EQ(pair.GetFloat(), 0.0f);
    pair.SetFloat(0.5f);
    EXPECT_STREQ(pair.GetValue(), "0.5");
    pair.SetInt(-3);
    EXPECT_STREQ(pair.GetValue(), "-3");
    EXPECT_EQ(pair.GetInt(), -3);
    // A number beyond the int range stops at its end instead of wrapping to a small one.
    pair.SetValue("4294967297");
    // The text is 2^32 + 1, which would read as 1 if it were cut down to 32 bits.
    EXPECT_EQ(pair.GetInt(), 2147483647);
}

} // namespace
