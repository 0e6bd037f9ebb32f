/*
 * Exercises CTextFile's reading, writing and appending of text files under the fixture's Data
 * folder. The fixture's WriteBytes, ReadBytes and FileExists set up and check the raw bytes. Each
 * test checks the return value and the error text from GetError. It also checks whether the output
 * argument or the file on disk was changed, or left alone on failure. The shared m_file is built
 * with CRLF as its separator, so every expected line ending in ReadAll and WriteLines output is
 * CRLF, whatever the input used.
 */
#include "filter/TextFile.h"
#include "tests/storage/StorageFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class TextFileTest : public StorageFixture
{
protected:
    // Builds the path of a file in the Data folder under m_home, e.g. PathOf("a.txt") gives m_home
    // + "/Data/a.txt". The tests expect that folder to exist, and the failed-write test expects it
    // to hold nothing else.
    std::string PathOf(const char* name) const { return m_home + "/Data/" + name; }

    // Separator that ReadAll and WriteLines put after each line; the expected strings below depend
    // on it being CRLF.
    CTextFile m_file{"\r\n"};
};

} // namespace

TEST_F(TextFileTest, ReadLinesTakesLfAndCrLfAsLineBreaks)
{
    // The input mixes CRLF, bare LF, a CR before CRLF, an empty line and a last line with no
    // break, giving five lines: no empty line follows "last", because a missing final break adds
    // none.
    WriteBytes(PathOf("a.txt"), "one\r\ntwo\nthree\r\r\n\r\nlast");
    // Seeded with a stale entry so the test shows ReadLines replaces the array rather than
    // appending to it.
    CStringArray lines = {"stale"};
    ASSERT_TRUE(m_file.ReadLines(PathOf("a.txt"), lines));
    // A CR that is not part of a line break stays in its line.
    EXPECT_EQ(lines, (CStringArray{"one", "two", "three\r", "", "last"}));
    // A successful read leaves GetError empty.
    EXPECT_EQ(m_file.GetError(), "");
}

TEST_F(TextFileTest, ReadLinesOfEmptyFileGivesNoLines)
{
    WriteBytes(PathOf("empty.txt"), "");
    CStringArray lines = {"stale"};
    ASSERT_TRUE(m_file.ReadLines(PathOf("empty.txt"), lines));
    // An empty file yields zero lines, not one empty line, and the stale entry is dropped.
    EXPECT_TRUE(lines.empty());
}

TEST_F(TextFileTest, ReadLinesOfMissingFileFailsWithReason)
{
    CStringArray lines = {"kept"};
    EXPECT_FALSE(m_file.ReadLines(PathOf("missing.txt"), lines));
    // The error text names the file, and on failure the output array keeps its earlier content.
    EXPECT_NE(m_file.GetError().find("missing.txt"), std::string::npos);
    EXPECT_EQ(lines, (CStringArray{"kept"}));
}

TEST_F(TextFileTest, ReadAllEndsEveryLineWithTheSeparator)
{
    WriteBytes(PathOf("a.txt"), "one\ntwo\r\nthree");
    std::string text = "stale";
    ASSERT_TRUE(m_file.ReadAll(PathOf("a.txt"), text));
    // Lines are split on either break and rejoined with the separator, also after the last line
    // that had none, so three lines give three CRLFs.
    EXPECT_EQ(text, "one\r\ntwo\r\nthree\r\n");
}

TEST_F(TextFileTest, ReadAllOfMissingFileFails)
{
    std::string text = "kept";
    EXPECT_FALSE(m_file.ReadAll(PathOf("missing.txt"), text));
    EXPECT_FALSE(m_file.GetError().empty());
    EXPECT_EQ(text, "kept");
}

TEST_F(TextFileTest, WriteLinesPutsOneSeparatorAfterEachLine)
{
    // Old content longer than the new one shows that the file is truncated, not overwritten in
    // place.
    WriteBytes(PathOf("list.txt"), "a much longer old content\r\n\r\n\r\n");
    ASSERT_TRUE(m_file.WriteLines(PathOf("list.txt"), {"bob@example.com", "", "ann"}));
    // An empty line still gets its own separator, so three lines give three CRLFs.
    EXPECT_EQ(ReadBytes(PathOf("list.txt")), "bob@example.com\r\n\r\nann\r\n");
}

TEST_F(TextFileTest, WriteLinesOfNoLinesLeavesAnEmptyFile)
{
    WriteBytes(PathOf("list.txt"), "old\r\n");
    // With no lines the file still exists and is cut to zero bytes rather than left as it was.
    ASSERT_TRUE(m_file.WriteLines(PathOf("list.txt"), {}));
    EXPECT_TRUE(FileExists(PathOf("list.txt")));
    EXPECT_EQ(ReadBytes(PathOf("list.txt")), "");
}

TEST_F(TextFileTest, WriteAllWritesBytesUnchanged)
{
    // WriteAll does no line conversion: bare LF, bare CR and a non-ASCII byte come back as given.
    const std::string bytes = "one\ntwo\rthree\r\n\x95 bullet";
    ASSERT_TRUE(m_file.WriteAll(PathOf("free.txt"), bytes));
    EXPECT_EQ(ReadBytes(PathOf("free.txt")), bytes);
}

TEST_F(TextFileTest, WriteIntoMissingFolderFailsWithReason)
{
    const std::string path = m_home + "/NoSuchFolder/list.txt";
    EXPECT_FALSE(m_file.WriteLines(path, {"a"}));
    EXPECT_FALSE(m_file.GetError().empty());
    // A failed write creates neither the file nor the missing folder.
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(FileExists(m_home + "/NoSuchFolder"));
}

TEST_F(TextFileTest, FailedWriteLeavesFileAsItWas)
{
    // A folder in the way of the file: the new content cannot take its place.
    const std::string path = PathOf("taken");
    std::filesystem::create_directory(path);
    WriteBytes(path + "/inside.txt", "kept");
    // Writing to a path that is a folder fails, and the folder's contents stay unchanged.
    EXPECT_FALSE(m_file.WriteAll(path, "new"));
    EXPECT_FALSE(m_file.GetError().empty());
    EXPECT_EQ(ReadBytes(path + "/inside.txt"), "kept");
    // Nothing is left behind beside it.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_home + "/Data"))
        ++entries;
    // Only the "taken" folder remains in Data, so a failed WriteAll leaves no other file there.
    EXPECT_EQ(entries, 1u);
}

TEST_F(TextFileTest, AppendCreatesMissingFile)
{
    // Append creates the file when it does not yet exist.
    ASSERT_TRUE(m_file.Append(PathOf("new.wht"), "joe smith\r\n"));
    EXPECT_EQ(ReadBytes(PathOf("new.wht")), "joe smith\r\n");
}

TEST_F(TextFileTest, AppendAddsAtTheEndUnchanged)
{
    WriteBytes(PathOf("list.blk"), "first\r\nno break at end");
    ASSERT_TRUE(m_file.Append(PathOf("list.blk"), "second\n"));
    // Append adds the text as given: no separator goes before it, and its bare LF is not turned
    // into CRLF.
    EXPECT_EQ(ReadBytes(PathOf("list.blk")), "first\r\nno break at endsecond\n");
}

TEST_F(TextFileTest, AppendToFolderFailsWithReason)
{
    // Appending to a path that is a folder fails and sets an error.
    EXPECT_FALSE(m_file.Append(m_home + "/Data", "x\r\n"));
    EXPECT_FALSE(m_file.GetError().empty());
}

TEST_F(TextFileTest, ErrorIsClearedBySuccess)
{
    CStringArray lines;
    ASSERT_FALSE(m_file.ReadLines(PathOf("missing.txt"), lines));
    ASSERT_TRUE(m_file.WriteLines(PathOf("missing.txt"), {"x"}));
    // The error from the failed read is cleared by the next successful call, even one of another
    // kind.
    EXPECT_EQ(m_file.GetError(), "");
}
