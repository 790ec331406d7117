/*
 * Checks tprops, which keeps the descriptions of one folder in memory: file entries with field
 * values and a comment, DWG entries with keywords, and the folder's annotation. Constructing one
 * reads the store file, each change sets Modified, and SaveToFile writes the file and clears
 * Modified, or throws and leaves both as they were. Tests therefore write the store before they
 * construct the object and make a second object where they want to see what is on disk. Lookups
 * also depend on which drawings exist in the folder, so some tests create empty-looking ones
 * first.
 */
#include "filemanager/drawings/DescriptionStore.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

// Binary mode keeps CR LF and bytes that are not UTF-8 as the test gives them. The stream is
// closed before the function returns, so the file can be read at once.
void WriteText(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Has no line end of its own. The saved form puts CR LF in front of each further line, so a store
// file ends right after the closing files tag.
const std::string kStoreDeclaration = "<?xml version=\"1.0\" standalone=\"yes\"?>";

class DescriptionStoreTest : public ::testing::Test {
protected:
    std::string Folder() const { return Temp.Path().native() + "/"; }
    fs::path StorePath() const { return Temp.Path() / "qelfiles.xml"; }
    // Takes effect for objects constructed afterwards; one that exists already has read its file.
    void Store(const std::string& body) {
        WriteText(StorePath(), kStoreDeclaration + "\r\n<files>" + body + "\r\n</files>");
    }
    std::string Saved(tprops& store) {
        store.SaveToFile();
        return qeltest::ReadFile(StorePath());
    }
    // Makes a drawing exist on disk. The content does not matter, but lookups in another case and
    // the keyword script ask whether the file is there.
    void Touch(const std::string& name) { WriteText(Temp.Path() / name, "x"); }

    qeltest::TempFolder Temp{"qel-store"};
};

TEST_F(DescriptionStoreTest, NewStoreWithOnlyAnAnnotationSavesFourLines) {
    tprops store(Folder());
    EXPECT_FALSE(store.Loaded());
    EXPECT_FALSE(DescriptionFileExists(Folder()));
    store.SetFolderAnnotation("Plans & <sections>");
    EXPECT_TRUE(store.Modified());
    EXPECT_EQ(Saved(store), kStoreDeclaration +
                                "\r\n<files>\r\n  <dir>Plans &amp; &lt;sections&gt;</dir>\r\n"
                                "</files>");
    EXPECT_FALSE(store.Modified());
    EXPECT_TRUE(DescriptionFileExists(Folder()));
    // A new object reads the file again, so this compares what was saved and unescaped, not what
    // the first object still holds.
    EXPECT_EQ(tprops(Folder()).GetFolderAnnotation(), "Plans & <sections>");
}

TEST_F(DescriptionStoreTest, EntriesAreWrittenInTheirByteForm) {
    tprops store(Folder());
    store.AddFileEntry("empty.dwg", {}, {}, {}, {});
    // The lists are indexes, comment lines, values and field names. Field 1 has a name but an
    // empty value and gets no element; field 2 has no name and gets no n attribute.
    store.AddFileEntry("a.dwg", {"0", "1", "2"}, {"first", "", "third"}, {"T", "", "x\"y"},
                       {"Title", "Date", ""});
    store.SetDwgKeywords("a.dwg", "k1,k2");
    // Set last but written first: the annotation stands above the entries, which keep the order in
    // which they were added.
    store.SetFolderAnnotation("note");
    EXPECT_EQ(Saved(store), kStoreDeclaration +
                                "\r\n<files>"
                                "\r\n  <dir>note</dir>"
                                "\r\n  <file name=\"empty.dwg\">"
                                "\r\n  </file>"
                                "\r\n  <file name=\"a.dwg\">"
                                "\r\n    <fd i=\"0\" n=\"Title\">T</fd>"
                                "\r\n    <fd i=\"2\">x&quot;y</fd>"
                                "\r\n    <memo>first\r\n\r\nthird\r\n</memo>"
                                "\r\n  </file>"
                                "\r\n  <DWG name=\"a.dwg\" keywords=\"k1,k2\"/>"
                                "\r\n</files>");
}

TEST_F(DescriptionStoreTest, FieldValuesAndMemoReadBack) {
    // The elements are out of order, index 2 comes twice, one index is beyond the range asked for
    // and one element has no index.
    Store(
        "<file name='a.dwg'><fd i='2'>two</fd><fd i='0'>zero</fd><fd i='2'>later</fd>"
        "<fd i='9'>far</fd><fd>no index</fd><memo>\r\nm1\r\nm2\r\n</memo></file>"
        "<file name='bare.dwg'/>");
    tprops store(Folder());
    EXPECT_TRUE(store.Loaded());
    // The second argument is the highest index, so 2 gives three lines. Field 1 is missing and
    // gives an empty line, and the later element wins for index 2.
    EXPECT_EQ(store.GetFieldValues("a.dwg", 2), "zero\r\n\r\nlater\r\n");
    EXPECT_EQ(store.GetFieldValues("bare.dwg", 1), "\r\n\r\n");
    // A file without an entry gives an empty text, unlike bare.dwg above, whose entry without
    // fields gives one empty line per field.
    EXPECT_EQ(store.GetFieldValues("none.dwg", 1), "");
    EXPECT_EQ(store.GetMemo("a.dwg"), "m1\r\nm2");  // ends trimmed when read
    EXPECT_EQ(store.DescribedNames(), (std::vector<std::string>{"a.dwg", "bare.dwg"}));
}

TEST_F(DescriptionStoreTest, BadFieldIndexRaisesAndChangesNothing) {
    Store("<file name='a.dwg'><fd i='x'>v</fd></file>");
    tprops store(Folder());
    EXPECT_THROW(store.GetFieldValues("a.dwg", 3), EXMLNodeError);
    // The bad index has to be found before the entry is touched. A change made first would leave
    // it half updated when the error is thrown.
    EXPECT_THROW(store.UpdateFileEntry("a.dwg", {"new"}, {"c"}, {0}, 1), EXMLNodeError);
    EXPECT_FALSE(store.Modified());
    // Attributes count as child nodes like elements do, so the two are the name and the fd
    // element.
    EXPECT_EQ(store.FindFileEntry("a.dwg")->Count(), 2);
}

TEST_F(DescriptionStoreTest, LookupsAcrossLetterCase) {
    Store(
        "<dir>b.dwg</dir><FILE name='Plan.DWG'><fd i='0'>p</fd></FILE>"
        "<file name='b.dwg'><fd i='0'>b</fd></file><dwg name='x.dwg' keywords='k'/>"
        "<file><fd i='0'>nameless</fd></file>");
    tprops store(Folder());
    EXPECT_EQ(store.GetFieldValues("plan.dwg", 0), "p\r\n");
    EXPECT_EQ(store.GetFieldValues("PLAN.dwg", 0), "p\r\n");
    // The annotation's text is no entry's name.
    EXPECT_EQ(store.GetFieldValues("b.dwg", 0), "b\r\n");
    EXPECT_EQ(store.GetDwgKeywords("X.DWG"), "k");
    // The entry is found under a name in another case, but its own spelling is kept.
    EXPECT_EQ(tprops::GetEntryName(*store.FindDwgEntry("x.dwg")), "x.dwg");
    // The last entry in the store has no name, and asking for an empty name must not find it.
    EXPECT_EQ(store.FindFileEntry(""), nullptr);
}

// Two files whose names differ only in case are two files here: neither takes the other's entry,
// while a name in another case still finds the entry of a file that exists under neither.
TEST_F(DescriptionStoreTest, NamesInAnotherCaseOfAnExistingFileAreOtherFiles) {
    Store("<file name='A.dwg'><fd i='0'>upper</fd></file>");
    Touch("A.dwg");
    Touch("a.dwg");
    tprops store(Folder());
    EXPECT_EQ(store.GetFieldValues("A.dwg", 0), "upper\r\n");
    // The entry of A.dwg is not offered, because that file exists and the description is its own.
    // The update below therefore adds a second entry.
    EXPECT_EQ(store.FindFileEntry("a.dwg"), nullptr);
    store.UpdateFileEntry("a.dwg", {"lower"}, {}, {0}, 1);
    EXPECT_EQ(store.GetFieldValues("a.dwg", 0), "lower\r\n");
    EXPECT_EQ(store.GetFieldValues("A.dwg", 0), "upper\r\n");
    fs::remove(Temp.Path() / "A.dwg");
    // The update was not saved, so the new object reads the single entry for A.dwg. With that file
    // gone the entry may serve a.dwg.
    EXPECT_EQ(tprops(Folder()).GetFieldValues("a.dwg", 0), "upper\r\n");
}

TEST_F(DescriptionStoreTest, RenameEntry) {
    Store("<file name='a.dwg'><fd i='0'>v</fd></file><DWG name='a.dwg' keywords='k'/>");
    tprops store(Folder());
    // A name without an entry changes nothing, so the store does not count as modified and needs
    // no save.
    store.RenameEntry("missing.dwg", "b.dwg");
    EXPECT_FALSE(store.Modified());
    EXPECT_EQ(store.DescribedNames(), (std::vector<std::string>{"a.dwg"}));
    store.RenameEntry("A.DWG", "b.dwg");
    EXPECT_TRUE(store.Modified());
    EXPECT_EQ(store.GetFieldValues("b.dwg", 0), "v\r\n");
    EXPECT_EQ(store.FindFileEntry("a.dwg"), nullptr);
    // Renaming moves the file entry alone; the keywords stay under the old name.
    EXPECT_EQ(store.GetDwgKeywords("a.dwg"), "k");
}

TEST_F(DescriptionStoreTest, CopyEntryTo) {
    qeltest::TempFolder other("qel-store-target");
    Store(
        "<file name='a.dwg'><fd i='3' n='Sheet'>A1</fd><fd i='1'></fd><fd>loose</fd>"
        "<memo>one\r\ntwo</memo></file><file name='c.dwg'><fd i='0'>c</fd></file>"
        "<DWG name='a.dwg' keywords='k'/>");
    tprops store(Folder());
    tprops target(other.Path().native() + "/");
    // The first entry is there to be replaced, the second to show that copying from a name without
    // an entry leaves the target's entry alone.
    target.AddFileEntry("copy.dwg", {"0"}, {}, {"old"}, {""});
    target.AddFileEntry("kept.dwg", {"0"}, {}, {"kept"}, {""});
    store.CopyEntryTo("a.dwg", "copy.dwg", &target);
    store.CopyEntryTo("none.dwg", "kept.dwg", &target);
    store.CopyEntryTo("a.dwg", "x.dwg", nullptr);
    // Field 3 lands on the fourth line. The empty element for field 1 and the one without an index
    // add nothing, and the old value of field 0 is gone.
    EXPECT_EQ(target.GetFieldValues("copy.dwg", 3), "\r\n\r\n\r\nA1\r\n");
    EXPECT_EQ(target.GetMemo("copy.dwg"), "one\r\ntwo\r\n");
    EXPECT_EQ(target.FindFileEntry("copy.dwg")->Find("fd")->Find("n")->Value, "Sheet");
    EXPECT_EQ(target.GetFieldValues("kept.dwg", 0), "kept\r\n");
    EXPECT_EQ(target.GetDwgKeywords("copy.dwg"), "");
    // Within one store, onto itself and onto another entry.
    store.CopyEntryTo("a.dwg", "a.dwg", &store);
    store.CopyEntryTo("a.dwg", "c.dwg", &store);
    EXPECT_EQ(store.GetFieldValues("a.dwg", 3), "\r\n\r\n\r\nA1\r\n");
    EXPECT_EQ(store.GetFieldValues("c.dwg", 3), "\r\n\r\n\r\nA1\r\n");
}

TEST_F(DescriptionStoreTest, UpdateDropsEmptyCommentLinesAndAddKeepsThem) {
    Store("<file name='a.dwg'><fd i='1' n='Hidden'>h</fd><fd i='0'>old</fd><memo>m</memo></file>");
    tprops store(Folder());
    // Field 2 shows first and field 0 second; field 1 is hidden and keeps its value.
    store.UpdateFileEntry("a.dwg", {"two", "zero", "beyond"}, {"p1", "", "p2", ""}, {2, 0}, 3);
    EXPECT_EQ(store.GetFieldValues("a.dwg", 2), "zero\r\nh\r\ntwo\r\n");
    EXPECT_EQ(store.GetMemo("a.dwg"), "p1\r\np2\r\n");
    // Emptying the visible lines and the comment removes the memo and clears fields 2 and 0, but
    // the hidden field 1 keeps its "h".
    store.UpdateFileEntry("a.dwg", {"", ""}, {"", ""}, {2, 0}, 3);
    EXPECT_EQ(store.FindFileEntry("a.dwg")->Find("memo"), nullptr);
    EXPECT_EQ(store.GetFieldValues("a.dwg", 2), "\r\nh\r\n\r\n");
    store.AddFileEntry("b.dwg", {}, {"p1", "", "p2"}, {}, {});
    EXPECT_EQ(store.GetMemo("b.dwg"), "p1\r\n\r\np2\r\n");
    // Nothing to store still makes an entry, which then shows that the file was described.
    store.UpdateFileEntry("new.dwg", {}, {}, {}, 0);
    EXPECT_NE(Saved(store).find("<file name=\"new.dwg\">\r\n  </file>"), std::string::npos);
}

TEST_F(DescriptionStoreTest, KeywordsAndEntriesInAnotherCaseSurviveSaving) {
    // The element names are found in any case and saved as DWG and file. The keywords are replaced
    // in place, so x.dwg stays ahead of y.dwg, and z.dwg gets an element although its keywords are
    // empty.
    Store("<dwg name='x.dwg' keywords='old'/><File name='y.dwg'><fd i='0'>v</fd></File>");
    tprops store(Folder());
    EXPECT_EQ(store.GetDwgKeywords("x.dwg"), "old");
    store.SetDwgKeywords("x.dwg", "new");
    store.SetDwgKeywords("z.dwg", "");
    EXPECT_EQ(Saved(store), kStoreDeclaration +
                                "\r\n<files>"
                                "\r\n  <DWG name=\"x.dwg\" keywords=\"new\"/>"
                                "\r\n  <file name=\"y.dwg\">\r\n    <fd i=\"0\">v</fd>\r\n  </file>"
                                "\r\n  <DWG name=\"z.dwg\" keywords=\"\"/>"
                                "\r\n</files>");
}

TEST_F(DescriptionStoreTest, PurgeEntries) {
    Store("<file name='a.dwg'/><file name='b.dwg'/><DWG name='b.dwg' keywords='k'/>");
    tprops store(Folder());
    // The function tells which names to remove, and the result says whether one was. Without a
    // removal Modified stays false.
    EXPECT_FALSE(store.PurgeEntries([](const std::string&) { return false; }));
    EXPECT_FALSE(store.Modified());
    EXPECT_TRUE(store.PurgeEntries([](const std::string& n) { return n == "b.dwg"; }));
    EXPECT_TRUE(store.Modified());
    EXPECT_EQ(store.DescribedNames(), (std::vector<std::string>{"a.dwg"}));
    // Purging covers file entries; a DWG entry of the same name stays.
    EXPECT_EQ(store.GetDwgKeywords("b.dwg"), "k");
}

TEST_F(DescriptionStoreTest, StoresWithoutFilesElementAreEmpty) {
    // An empty file, a document type, plain text and another root element all give an empty store
    // without an error. The second has a proper files element but is not accepted because of its
    // DOCTYPE.
    for (const char* text : {"", "<!DOCTYPE files><files><file name='a'/></files>", "garbage",
                             "<other><file name='a'/></other>"}) {
        WriteText(StorePath(), text);
        tprops store(Folder());
        EXPECT_TRUE(store.DescribedNames().empty()) << text;
        EXPECT_EQ(store.Files().Count(), 0) << text;
    }
}

TEST_F(DescriptionStoreTest, TextIsUtf8OrTheAnsiCodePage) {
    // Written by the old program in the ANSI code page, with a mark for UTF-8 by an editor.
    WriteText(StorePath(), "<files><file name='caf\xE9.dwg'><memo>\xE0</memo></file></files>");
    EXPECT_EQ(tprops(Folder()).GetMemo("caf\xC3\xA9.dwg"), "\xC3\xA0");
    WriteText(StorePath(), "\xEF\xBB\xBF<files><dir>\xC3\xA9</dir></files>");
    tprops store(Folder());
    EXPECT_EQ(store.GetFolderAnnotation(), "\xC3\xA9");
    // The mark at the start of the file is not written back; the saved file begins with the
    // declaration.
    EXPECT_EQ(Saved(store).substr(0, kStoreDeclaration.size()), kStoreDeclaration);
}

TEST_F(DescriptionStoreTest, UnreadableStoreRaises) {
    // A folder at the store's path exists but cannot be read as a file. That must raise, since an
    // empty store would look like a folder without descriptions.
    fs::create_directory(StorePath());
    EXPECT_THROW(tprops{Folder()}, platform::Exception);
}

// A write that fails part way, or a folder where nothing can be made, keeps the old file and
// Modified, and says why.
TEST_F(DescriptionStoreTest, FailedSaveKeepsTheOldFile) {
    Store("<dir>old</dir>");
    const std::string before = qeltest::ReadFile(StorePath());
    tprops store(Folder());
    // 4096 bytes are well above the limit of 1000 set below, so the write breaks off part way.
    store.SetFolderAnnotation(std::string(4096, 'x'));
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // The soft limit alone is lowered; a process without privileges could not raise the hard limit
    // again.
    small.rlim_cur = 1000;
    // By default this signal ends the process when a write exceeds the limit. Ignored, it lets the
    // write fail with an error that SaveToFile can report.
    auto* previous = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(store.SaveToFile(), EDescriptionStoreError);
    // The limit and the handler belong to the whole process, so both are put back before anything
    // else is checked.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_TRUE(store.Modified());
    EXPECT_EQ(qeltest::ReadFile(StorePath()), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(Temp.Path()), fs::directory_iterator()), 1)
        << "the half-written file is gone";

    // The same object, still modified, now saves into a folder that is gone. The message names the
    // folder and carries the system's reason.
    fs::remove_all(Temp.Path());
    try {
        store.SaveToFile();
        ADD_FAILURE() << "saved into a folder that is gone";
    } catch (const EDescriptionStoreError& e) {
        EXPECT_EQ(std::string(e.what()), "The descriptions cannot be saved in " + Folder() +
                                             ": No such file or directory.");
    }
    EXPECT_TRUE(store.Modified());
}

TEST_F(DescriptionStoreTest, ReadOnlyFolderKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
    Store("<dir>old</dir>");
    const std::string before = qeltest::ReadFile(StorePath());
    tprops store(Folder());
    store.SetFolderAnnotation("new");
    // The store file itself stays writable. The save has to fail because it makes its new file in
    // the folder.
    fs::permissions(Temp.Path(), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_THROW(store.SaveToFile(), EDescriptionStoreError);
    EXPECT_TRUE(store.Modified());
    EXPECT_EQ(qeltest::ReadFile(StorePath()), before);
}

// Runs for the superuser too, who writes into read-only folders.
TEST_F(DescriptionStoreTest, SaveIntoAVanishedFolderReportsAndStaysModified) {
    qeltest::TempFolder other("qel-store-gone");
    // The vanishing folder is one below the temporary one, which stays there for its own cleanup.
    const std::string folder = (other.Path() / "sub").native() + "/";
    fs::create_directory(other.Path() / "sub");
    tprops store(folder);
    store.SetFolderAnnotation("new");
    fs::remove(other.Path() / "sub");
    EXPECT_THROW(store.SaveToFile(), EDescriptionStoreError);
    EXPECT_TRUE(store.Modified());
}

TEST_F(DescriptionStoreTest, SaveKeepsTheFileMode) {
    Store("");
    // Under the usual umask a new file gets 0644, so finding 0640 after the save shows that the
    // old mode was carried over.
    fs::permissions(StorePath(), fs::perms(0640));
    tprops store(Folder());
    store.SetFolderAnnotation("x");
    store.SaveToFile();
    EXPECT_EQ(fs::status(StorePath()).permissions() & fs::perms::all, fs::perms(0640));
}

TEST_F(DescriptionStoreTest, KeywordScript) {
    qeltest::TempFolder script("qel-script");
    const std::string scriptFile = (script.Path() / "keys.scr").native();
    // One drawing has keywords but does not exist, the other has a file entry but no keywords.
    // Nothing is left for the script, so the call returns false and makes no file.
    Store("<DWG name='gone.dwg' keywords='k'/><file name='a.dwg'/>");
    tprops store(Folder());
    EXPECT_FALSE(store.WriteKeywordScript(scriptFile, Folder(), "/opt/qel/"));
    EXPECT_FALSE(fs::exists(scriptFile));

    Touch("a.dwg");
    Touch("b\"c.dwg");
    // Quotes and backslashes have to be escaped, or the text would end the string early and its
    // rest would run as a command of the script.
    store.SetDwgKeywords("a.dwg", "wall\",\"x\\y\") (command \"_ERASE\"");
    // This drawing exists and has keywords, yet the script expected below leaves it out because of
    // the quote in its name.
    store.SetDwgKeywords("b\"c.dwg", "k");
    store.SetDwgKeywords("b.dwg", "");
    Touch("b.dwg");
    ASSERT_TRUE(store.WriteKeywordScript(scriptFile, Folder(), "/opt/q\"el/"));
    const std::string routine = "(load \"/opt/q\\\"el/scripts/setdwgprop.LSP\")\r\n";
    // Each drawing is opened, given its keywords and saved before the next, with the routine
    // loaded again each time, and _QUIT comes once at the end. Empty keywords are written too, so
    // that old ones in the drawing are cleared.
    EXPECT_EQ(qeltest::ReadFile(scriptFile),
              "OPEN \"" + Folder() + "a.dwg\"\r\n" + routine +
                  "(setkeys \"wall\\\",\\\"x\\\\y\\\") (command \\\"_ERASE\\\"\")\r\n_QSAVE\r\n"
                  "OPEN \"" +
                  Folder() + "b.dwg\"\r\n" + routine + "(setkeys \"\")\r\n_QSAVE\r\n_QUIT\r\n");
}

}  // namespace
