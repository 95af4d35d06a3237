// The game's text files on a native machine: the whole file read as it is, the run-time
// error of each way reading fails, and the save: replaced whole, never written into or
// through something found under its temporary name, the leftovers of earlier saves
// tidied (and nothing else), and every failure leaving the old file as it was.

#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "machine/textfile_native.h"
#include "machine/textfile_overlay.h"
#include "platform/runtime.h"
#include "tests/unit/test_support.h"

namespace fs = std::filesystem;

namespace {

// Real reads and saves run in a fresh directory that the fixture makes current, and the tests then
// look at what is left there. StopOf catches the exception that a run-time error throws and
// collects its message; scenes that lower a limit or change the user go through StopOfChild, which
// forks. The table-driven groups share one shape: a struct with a function that sets the scene, a
// fixture that takes the struct as its parameter, and one test that acts and checks contents,
// kinds of file and names. The scene functions use relative names, so they must run after the
// fixture is built.
const std::string kOld = "75\r\n77\r\n57\r\n72\r\n80\r\n49\r\n28\r\n4\r\n1\r\n";
// 39 bytes against the 34 of kOld, so a mixture of the two, or new contents cut short, equals
// neither.
const std::string kNew = "203\r\n205\r\n0\r\n200\r\n255\r\n49\r\n156\r\n10\r\n0\r\n";

struct Stop {
    int code = -1;  // the run-time error's number; -1 when the call returned
    std::string report;
};

// Runs `body`, catching the run-time error it stops the program with.
Stop StopOf(const std::function<void()>& body) {
    Stop stop;
    ::testing::internal::CaptureStderr();
    try {
        body();
    } catch (const ProgramExit& exit) {
        stop.code = exit.code;
    }
    // Fetched whether the body returned or stopped: gtest allows one capture at a time, and the
    // next StopOf starts another.
    stop.report = ::testing::internal::GetCapturedStderr();
    return stop;
}

// Runs `body` in a child process of its own, so that the limits it sets stay there;
// what the child wrote to standard error comes back through a pipe.
Stop StopOfChild(const std::function<void()>& body) {
    // ends[0] is the reading end, kept by the parent; ends[1] is the writing end, which becomes
    // the child's standard error.
    int ends[2];
    if (pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    // fork copies whatever is still buffered, so every stream is emptied first and the child
    // starts with nothing of the parent's to print again.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
        // An exit status holds eight bits, so 255 is set aside to mean that the body returned
        // without a run-time error; the parent turns it back into -1.
        int code = 255;
        try {
            body();
        } catch (const ProgramExit& exit) {
            code = exit.code;
        }
        // The child ends here with no exit handlers run and no stack unwound, so it does not go on
        // into the rest of the test or remove the directory the parent still needs.
        _exit(code);
    }
    // While the parent held its own copy of the writing end, read would wait for ever instead of
    // reporting the end once the child is gone.
    close(ends[1]);
    Stop stop;
    char buffer[256];
    ssize_t got;
    // The pipe is drained before waitpid: a child with more to write than the pipe holds would
    // block, and the parent would be waiting for it.
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0) {
        stop.report.append(buffer, static_cast<size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal counts as -1 too. A failed DropSuperuser comes through as 254,
    // which no table here expects, so it shows up as a wrong code.
    stop.code = WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
    return stop;
}

// Lets this process open no further file: the limit of descriptors is set to the
// lowest one free. For a child of StopOfChild only.
void UseUpDescriptors() {
    // open hands out the lowest free number, so every number below it is in use. The limit is one
    // more than the highest number allowed: if 3 comes back, only 0 to 2 may be used, and they are
    // taken. Closing it again leaves 3 free but out of reach.
    const int lowestFree = open("/dev/null", O_RDONLY);
    close(lowestFree);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(lowestFree);
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Permissions bind the superuser too once it is someone else: a child of StopOfChild
// run by the superuser goes on as the user nobody.
void DropSuperuser() {
    // The group goes first, because a process that has given up the superuser's user id may no
    // longer change its group. For an ordinary user nothing happens.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
        _exit(254);
    }
}

// Sets the times of `name` itself (a link, not what it points to) `seconds` back.
void MakeOld(const std::string& name, time_t seconds) {
    // The access time and then the modification time, the order utimensat expects; both get the
    // same value.
    timespec times[2];
    times[0].tv_sec = time(nullptr) - seconds;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
}

class TextFileTest : public ::testing::Test {
protected:
    // Made current before the test body runs and removed after it, so bare names such as zaderdata
    // belong to this test alone.
    WorkDirectory dir_{"textfile"};
};

// ---------------------------------------------------------------- reading

TEST_F(TextFileTest, ReadGivesEveryByteOfTheFile) {
    // These are bytes that a text-mode reader might alter or stop at: CR LF pairs, the 0x1A that
    // DOS took as the end of a text, and a CR with no LF after it.
    std::string bytes = "1\r\n\x1a\n-2 \t$3\r";
    // Appended as a single character, since a string built from a literal would end at the zero.
    bytes += '\0';
    bytes += "\xff\x80 end";
    bytes += std::string(100000, '7');  // longer than one read
    WriteFile("zaderdata", bytes);
    EXPECT_EQ(ReadTextFile("zaderdata"), bytes);
    WriteFile("Colision.tbl", "");
    EXPECT_EQ(ReadTextFile("Colision.tbl"), "");
}

TEST_F(TextFileTest, ReadFollowsALinkToTheFile) {
    WriteFile("settings", kOld);
    fs::create_symlink("settings", "zaderdata");
    EXPECT_EQ(ReadTextFile("zaderdata"), kOld);
}

struct ReadFailure {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing. It runs inside
    // the test, not when the table is built.
    void (*arrange)();
    int code;
    const char* report;
};

// gtest finds this overload through the argument's type and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const ReadFailure& c, std::ostream* out) {
    *out << c.name;
}

// The first cases fail while the file is being opened and say "cannot open". ReadFails gets past
// that: on Linux /proc/self/mem opens, but reading at offset 0 fails because no memory is mapped
// there, so the message says "cannot read" and the code is 100.
const ReadFailure kReadFailures[] = {
    {"Missing", [] {}, 2, "Runtime error 2: cannot open zaderdata: file not found\n"},
    {"LinkToNothing", [] { fs::create_symlink("gone", "zaderdata"); }, 2,
     "Runtime error 2: cannot open zaderdata: file not found\n"},
    {"Directory", [] { fs::create_directory("zaderdata"); }, 5,
     "Runtime error 5: cannot open zaderdata: file access denied\n"},
    {"LinkToItself", [] { fs::create_symlink("zaderdata", "zaderdata"); }, 3,
     "Runtime error 3: cannot open zaderdata: path not found\n"},
    {"LinkThroughAFile",
     [] {
         // A plain file stands where the path needs a directory, so the lookup fails before the
         // last name is reached, unlike a name that is merely missing, which gives 2.
         WriteFile("file", "");
         fs::create_symlink("file/zaderdata", "zaderdata");
     },
     3, "Runtime error 3: cannot open zaderdata: path not found\n"},
    {"ReadFails", [] { fs::create_symlink("/proc/self/mem", "zaderdata"); }, 100,
     "Runtime error 100: cannot read zaderdata: disk read error\n"},
};

class TextFileReadFailure : public TextFileTest,
                            public ::testing::WithParamInterface<ReadFailure> {};

TEST_P(TextFileReadFailure, StopsWithItsRunTimeError) {
    GetParam().arrange();
    const Stop stop = StopOf([] { ReadTextFile("zaderdata"); });
    EXPECT_EQ(stop.code, GetParam().code);
    EXPECT_EQ(stop.report, GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(, TextFileReadFailure, ::testing::ValuesIn(kReadFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFileTest, ReadWithNoDescriptorFreeIsTooManyOpenFiles) {
    // Written by the parent beforehand, as the child can open nothing after UseUpDescriptors.
    WriteFile("zaderdata", kOld);
    const Stop stop = StopOfChild([] {
        UseUpDescriptors();
        ReadTextFile("zaderdata");
    });
    EXPECT_EQ(stop.code, 4);
    EXPECT_EQ(stop.report, "Runtime error 4: cannot open zaderdata: too many open files\n");
}

TEST_F(TextFileTest, UnreadableFileIsAccessDenied) {
    WriteFile("zaderdata", kOld);
    // Mode 000 does not hold back the superuser, so the child gives up that identity before it
    // reads. An ordinary user is refused even as the owner.
    fs::permissions("zaderdata", fs::perms::none);
    const Stop stop = StopOfChild([] {
        DropSuperuser();
        ReadTextFile("zaderdata");
    });
    EXPECT_EQ(stop.code, 5);
    EXPECT_EQ(stop.report, "Runtime error 5: cannot open zaderdata: file access denied\n");
}

TEST_F(TextFileTest, InvalidNumberShowsBytesOutsidePrintableAsciiEscaped) {
    std::string word = "7";
    word += '\0';
    // The escape character becomes \x1B while the printable "[2J" after it stays as it is.
    // \xC3\xA9 is one letter in UTF-8 but is still expected as two escaped bytes.
    word += "\x01\x1b[2J\x7f\xc3\xa9\xff";
    const Stop stop = StopOf([&] { InvalidNumber("zaderdata", 3, word, "is not a whole number"); });
    EXPECT_EQ(stop.code, 106);
    EXPECT_EQ(
        stop.report,
        "Runtime error 106: cannot read zaderdata, line 3: '7\\x00\\x01\\x1B[2J\\x7F\\xC3\\xA9"
        "\\xFF' is not a whole number\n");
    // A runaway word is cut by its bytes, before they are escaped.
    const Stop runaway =
        StopOf([] { InvalidNumber("zaderdata", 1, std::string(40, '\xff'), "is too long"); });
    // The word has 40 bytes and 32 of them are shown, each as four characters, so 128 characters
    // stand before the dots. Cutting after escaping at the same length would show only eight
    // bytes.
    std::string shown;
    for (int i = 0; i < 32; ++i) {
        shown += "\\xFF";
    }
    EXPECT_EQ(runaway.report,
              "Runtime error 106: cannot read zaderdata, line 1: '" + shown + "...' is too long\n");
}

TEST_F(TextFileTest, InvalidNumberNamesFileLineAndWord) {
    const Stop stop = StopOf([] { InvalidNumber("zaderdata", 7, "12a", "is not a whole number"); });
    EXPECT_EQ(stop.code, 106);
    EXPECT_EQ(stop.report,
              "Runtime error 106: cannot read zaderdata, line 7: '12a' is not a whole number\n");
}

// ---------------------------------------------------------------- writing

TEST_F(TextFileTest, WriteReplacesTheFileWholeAndLeavesNothingElse) {
    // The old contents are longer than the new, so writing over them in place without shortening
    // the file would leave the tail behind.
    WriteFile("zaderdata", kOld + "and a longer tail than the new contents have");
    WriteTextFile("zaderdata", kNew);
    EXPECT_EQ(ReadFile("zaderdata"), kNew);
    EXPECT_EQ(NamesInCurrentDirectory(), std::vector<std::string>{"zaderdata"});
    fs::remove("zaderdata");
    WriteTextFile("zaderdata", kOld);  // none there: made
    EXPECT_EQ(ReadFile("zaderdata"), kOld);
    EXPECT_EQ(NamesInCurrentDirectory(), std::vector<std::string>{"zaderdata"});
}

// ---------------------------------------------------------------- the overlay

// Every backend's files go through one ReadTextFile and WriteTextFile: a file held in
// memory (a replay's settings) is read and saved there, the disk's copy untouched, and
// the first read of a file is what a record keeps, whichever came from where.
TEST_F(TextFileTest, AnOverlaidFileIsReadAndSavedInMemoryWhileTheDiskKeepsItsOwn) {
    WriteFile("overlaid", kOld);
    OverlayTextFile("overlaid", kNew);
    EXPECT_EQ(ReadTextFile("overlaid"), kNew);
    WriteTextFile("overlaid", "saved during the replay");
    EXPECT_EQ(ReadTextFile("overlaid"), "saved during the replay");
    EXPECT_EQ(ReadFile("overlaid"), kOld);
    EXPECT_EQ(NamesInCurrentDirectory(), std::vector<std::string>{"overlaid"});
    std::string first;
    ASSERT_TRUE(FirstTextFileRead("overlaid", first));
    EXPECT_EQ(first, kNew);
    ClearTextFileOverlay();
    EXPECT_EQ(ReadTextFile("overlaid"), kOld);
    ASSERT_TRUE(FirstTextFileRead("overlaid", first));
    EXPECT_EQ(first, kNew);  // the first read stays the first
}

TEST_F(TextFileTest, TheFirstReadFromTheDiskIsNoted) {
    std::string first;
    EXPECT_FALSE(FirstTextFileRead("noted", first));
    WriteFile("noted", kOld);
    EXPECT_EQ(ReadTextFile("noted"), kOld);
    WriteTextFile("noted", kNew);
    EXPECT_EQ(ReadTextFile("noted"), kNew);
    ASSERT_TRUE(FirstTextFileRead("noted", first));
    EXPECT_EQ(first, kOld);
}

TEST(TextFileNames, TemporaryNamesAreOursAndDifferByDraw) {
    const std::string first = TemporaryName("zaderdata", 0);
    const std::string other = TemporaryName("zaderdata", 0x123456789ABCDEFull);
    EXPECT_EQ(first, "zaderdata.00000000.tmp");
    EXPECT_NE(first, other);
    EXPECT_TRUE(IsTemporaryName("zaderdata", first));
    EXPECT_TRUE(IsTemporaryName("zaderdata", other));
    // The largest 64-bit draw must still give a name that is recognised, or a leftover under it
    // would not be known as one.
    EXPECT_TRUE(IsTemporaryName("zaderdata", TemporaryName("zaderdata", ~0ull)));
    // Near misses: no number at all, seven or nine digits, a letter or a sign among the digits, a
    // wrong separator, something before or after the pattern, and the temporary name of another
    // file. Accepting one could make a save take someone's file for its own leftover.
    for (const char* entry :
         {"zaderdata", "zaderdata.tmp", "zaderdata.0000000.tmp", "zaderdata.000000000.tmp",
          "zaderdata.0000000A.tmp", "zaderdata.0000000-.tmp", "zaderdata.00000000.tmp~",
          "zaderdatax00000000.tmp", "zaderdata.00000000xtmp", "Colision.tbl.00000000.tmp",
          "xzaderdata.00000000.tmp"}) {
        EXPECT_FALSE(IsTemporaryName("zaderdata", entry)) << entry;
    }
}

// Something found under the first name a save would take for its temporary file.
struct Planted {
    const char* name;
    void (*plant)(const std::string& at);
};

void PrintTo(const Planted& c, std::ostream* out) {
    *out << c.name;
}

// Each would mislead a plain open for writing or make it fail. A link passes the bytes on to its
// target or creates it, a link to zaderdata overwrites the old save in place, an existing file
// loses its contents, and a pipe with no reader makes the open wait.
const Planted kPlanted[] = {
    {"LinkToAFile",
     [](const std::string& at) {
         WriteFile("target", "someone's");
         fs::create_symlink("target", at);
     }},
    {"LinkToNothing", [](const std::string& at) { fs::create_symlink("target", at); }},
    {"LinkToTheFileItself", [](const std::string& at) { fs::create_symlink("zaderdata", at); }},
    {"File", [](const std::string& at) { WriteFile(at, "someone's"); }},
    {"Directory", [](const std::string& at) { fs::create_directory(at); }},
    {"Pipe", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
};

class TextFilePlanted : public TextFileTest, public ::testing::WithParamInterface<Planted> {};

TEST_P(TextFilePlanted, IsPassedOverUntouched) {
    WriteFile("zaderdata", kOld);
    // The draws are fixed, so the test knows both names in advance and can plant something under
    // the first.
    const std::string planted = TemporaryName("zaderdata", 1);
    const std::string free = TemporaryName("zaderdata", 2);
    GetParam().plant(planted);
    const std::vector<std::string> before = NamesInCurrentDirectory();
    // Looks at the planted thing itself; following a link would report the kind of its target
    // instead.
    const fs::file_type type = fs::symlink_status(planted).type();
    std::vector<int> tried;
    // The planted name is offered on attempt 0 and the free one afterwards. That exactly 0 and 1
    // were tried shows that the save moved on once and then succeeded.
    WriteTextFileTrying("zaderdata", kNew, [&](int attempt) {
        tried.push_back(attempt);
        return attempt == 0 ? planted : free;
    });
    EXPECT_EQ(tried, (std::vector<int>{0, 1}));
    EXPECT_EQ(ReadFile("zaderdata"), kNew);
    // The same names as before (the free one is gone into zaderdata), the same kind of
    // thing under the planted name, and nothing written into or through it.
    EXPECT_EQ(NamesInCurrentDirectory(), before);
    EXPECT_EQ(fs::symlink_status(planted).type(), type);
    if (type == fs::file_type::regular) {
        EXPECT_EQ(ReadFile(planted), "someone's");
    }
    // Only LinkToAFile makes a target. For LinkToNothing, the comparison of names above has
    // already shown that none was created through the link.
    if (fs::exists("target")) {
        EXPECT_EQ(ReadFile("target"), "someone's");
    }
    // Had the planted link itself been moved onto zaderdata, a link would stand there now; the
    // save must leave a regular file.
    if (type == fs::file_type::symlink) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("zaderdata")));
    }
}

INSTANTIATE_TEST_SUITE_P(, TextFilePlanted, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFileTest, EveryNameTakenStopsTheSaveAndKeepsTheOldFile) {
    WriteFile("zaderdata", kOld);
    std::string taken = TemporaryName("zaderdata", 1);
    WriteFile(taken, "someone's");
    int attempts = 0;
    const Stop stop = StopOf([&] {
        // The same taken name is offered every time, so the save can end only by giving up. It
        // does so after 100 attempts, with the access-denied error.
        WriteTextFileTrying("zaderdata", kNew, [&](int) {
            ++attempts;
            return taken;
        });
    });
    EXPECT_EQ(attempts, 100);
    EXPECT_EQ(stop.code, 5);
    EXPECT_EQ(stop.report,
              "Runtime error 5: cannot write zaderdata: file access denied; zaderdata is "
              "unchanged\n");
    EXPECT_EQ(ReadFile("zaderdata"), kOld);
    EXPECT_EQ(ReadFile(taken), "someone's");
}

// ---------------------------------------------------------------- what the player set up

// A zaderdata that is a link is saved through: the file at its end is replaced, in its
// own directory, and the link stays.
struct Linked {
    const char* name;
    void (*arrange)();
    const char* target;  // the file at the end of the links
};

void PrintTo(const Linked& c, std::ostream* out) {
    *out << c.name;
}

const Linked kLinked[] = {
    {"LinkToAFileHere",
     [] {
         WriteFile("settings", kOld);
         fs::create_symlink("settings", "zaderdata");
     },
     "settings"},
    {"LinkIntoAnotherDirectory",
     [] {
         fs::create_directory("config");
         WriteFile("config/zader.cfg", kOld);
         fs::create_symlink("config/zader.cfg", "zaderdata");
     },
     "config/zader.cfg"},
    {"LinkToALinkInAnotherDirectory",
     [] {
         fs::create_directories("a/b");
         WriteFile("a/b/real", kOld);
         fs::create_symlink("b/real", "a/link");  // relative to a/, where the link is
         fs::create_symlink("a/link", "zaderdata");
     },
     "a/b/real"},
    {"AbsoluteLink",
     [] {
         fs::create_directory("abs");
         WriteFile("abs/file", kOld);
         // Worked out when the case runs, so the path leads into the directory that the fixture
         // has made current.
         fs::create_symlink(fs::absolute("abs/file"), "zaderdata");
     },
     "abs/file"},
    {"LinkToNothingYet",
     [] {
         // The directory exists but the file does not, so the save has to create the file at the
         // far end and leave the link alone.
         fs::create_directory("later");
         fs::create_symlink("later/zaderdata", "zaderdata");
     },
     "later/zaderdata"},
};

class TextFileLinked : public TextFileTest, public ::testing::WithParamInterface<Linked> {};

TEST_P(TextFileLinked, IsSavedThroughToTheFileAtItsEnd) {
    GetParam().arrange();
    const fs::path target = GetParam().target;
    const std::vector<std::string> before = NamesInCurrentDirectory();
    WriteTextFile("zaderdata", kNew);
    // Replacing the link itself would make zaderdata a regular file and leave the old contents in
    // the target, which this and the next check would show.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("zaderdata")));
    EXPECT_EQ(ReadFile(target), kNew);
    EXPECT_EQ(ReadFile("zaderdata"), kNew);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(NamesInCurrentDirectory(), before) << "nothing left beside the link";
    // The names compared above cover just the current directory; this looks beside the target, for
    // temporary names made from the target's own name. For config/zader.cfg that is
    // zader.cfg.00000000.tmp and its like in config. A bare name such as settings has an empty
    // parent path, which directory_iterator cannot open, hence ".".
    for (const auto& entry : fs::directory_iterator(
             target.parent_path().empty() ? fs::path(".") : target.parent_path())) {
        EXPECT_FALSE(IsTemporaryName(target.filename().string(), entry.path().filename().string()))
            << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(, TextFileLinked, ::testing::ValuesIn(kLinked),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFileTest, LinksInACircleArePathNotFound) {
    fs::create_symlink("other", "zaderdata");
    fs::create_symlink("zaderdata", "other");
    const Stop stop = StopOf([] { WriteTextFile("zaderdata", kNew); });
    EXPECT_EQ(stop.code, 3);
    EXPECT_EQ(stop.report,
              "Runtime error 3: cannot write zaderdata: path not found; zaderdata is unchanged\n");
}

// Without any write permission the file is the player's to keep as it is: refused by its
// permission bits, so that it holds for the superuser too (these tests may run as root).
struct ReadOnly {
    const char* name;
    void (*arrange)();
    const char* file;  // the file that must stay as it was
};

void PrintTo(const ReadOnly& c, std::ostream* out) {
    *out << c.name;
}

const ReadOnly kReadOnly[] = {
    {"File",
     [] {
         WriteFile("zaderdata", kOld);
         fs::permissions("zaderdata",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     "zaderdata"},
    {"NoPermissionAtAll",
     [] {
         WriteFile("zaderdata", kOld);
         fs::permissions("zaderdata", fs::perms::none);
     },
     "zaderdata"},
    {"FileAtTheEndOfALink",
     [] {
         WriteFile("settings", kOld);
         // The bits are set on the file at the end of the link, and it is these that must refuse
         // the save, although zaderdata itself is only a link.
         fs::permissions("settings", fs::perms::owner_read);
         fs::create_symlink("settings", "zaderdata");
     },
     "settings"},
};

class TextFileReadOnly : public TextFileTest, public ::testing::WithParamInterface<ReadOnly> {};

TEST_P(TextFileReadOnly, IsRefusedWithAccessDeniedAndKept) {
    GetParam().arrange();
    const fs::perms perms = fs::status(GetParam().file).permissions();
    const std::vector<std::string> before = NamesInCurrentDirectory();
    const Stop stop = StopOf([] { WriteTextFile("zaderdata", kNew); });
    EXPECT_EQ(stop.code, 5);
    EXPECT_EQ(stop.report,
              "Runtime error 5: cannot write zaderdata: file access denied; zaderdata is "
              "unchanged\n");
    // An ordinary user could not read the mode 000 case back, so reading is allowed for the
    // comparison and the noted bits are put back afterwards.
    fs::permissions(GetParam().file, fs::perms::owner_read);
    EXPECT_EQ(ReadFile(GetParam().file), kOld);
    fs::permissions(GetParam().file, perms);
    EXPECT_EQ(fs::status(GetParam().file).permissions(), perms);
    EXPECT_EQ(NamesInCurrentDirectory(), before);
}

INSTANTIATE_TEST_SUITE_P(, TextFileReadOnly, ::testing::ValuesIn(kReadOnly),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFileTest, SaveKeepsThePermissionsOfTheFileItReplaces) {
    WriteFile("zaderdata", kOld);
    // Mode 0600 differs from the 0644 that a new file gets under the usual umask, so a replacement
    // left with default permissions would be noticed.
    const fs::perms mine = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions("zaderdata", mine);
    WriteTextFile("zaderdata", kNew);
    EXPECT_EQ(ReadFile("zaderdata"), kNew);
    EXPECT_EQ(fs::status("zaderdata").permissions(), mine);
}

// What a save finds in its directory from before, and whether it tidies it away.
struct Leftover {
    const char* name;
    std::string entry;
    void (*make)(const std::string& entry);
    time_t age;  // seconds
    bool removed;
    bool needsSuperuser = false;  // to leave a file of someone else
};

void PrintTo(const Leftover& c, std::ostream* out) {
    *out << c.name;
}

void MakeFile(const std::string& entry) {
    WriteFile(entry, "a save cut short");
}

// The first four rows bracket the age limit: 50 seconds stays, 120 goes. The rest are all 120
// seconds old and stay for another reason: not a regular file, a name that is not a temporary name
// of zaderdata, or a different owner.
const Leftover kLeftovers[] = {
    {"OursOlderThanAMinute", TemporaryName("zaderdata", 7), MakeFile, 120, true},
    {"OursAnHourOld", TemporaryName("zaderdata", 8), MakeFile, 3600, true},
    {"OursFresh", TemporaryName("zaderdata", 7), MakeFile, 0, false},
    {"OursFiftySecondsOld", TemporaryName("zaderdata", 7), MakeFile, 50, false},
    {"OldLinkUnderOurName", TemporaryName("zaderdata", 7),
     [](const std::string& entry) {
         WriteFile("target", "someone's");
         fs::create_symlink("target", entry);
     },
     120, false},
    {"OldDirectoryUnderOurName", TemporaryName("zaderdata", 7),
     [](const std::string& entry) { fs::create_directory(entry); }, 120, false},
    {"OldFileUnderTheFixedName", "zaderdata.tmp", MakeFile, 120, false},
    {"OldFileOfAnotherFile", TemporaryName("Colision.tbl", 7), MakeFile, 120, false},
    {"OldFileOfAlmostOurName", "zaderdata.0000000Z.tmp", MakeFile, 120, false},
    {"SomeoneElsesOldFile", TemporaryName("zaderdata", 7),
     [](const std::string& entry) {
         MakeFile(entry);
         // Giving a file away needs the superuser, which is why this row sets needsSuperuser and
         // is skipped for others. The call acts on the entry itself, not on what a link points to.
         ASSERT_EQ(lchown(entry.c_str(), 65534, 65534), 0);
     },
     120, false, true},
};

class TextFileLeftover : public TextFileTest, public ::testing::WithParamInterface<Leftover> {};

TEST_P(TextFileLeftover, IsRemovedOnlyWhenItIsOursAndOld) {
    const Leftover& c = GetParam();
    if (c.needsSuperuser && geteuid() != 0) {
        GTEST_SKIP() << "only the superuser can leave a file of someone else";
    }
    WriteFile("zaderdata", kOld);
    c.make(c.entry);
    // Must come after the entry is made, because making it sets its times to now.
    MakeOld(c.entry, c.age);
    WriteTextFile("zaderdata", kNew);
    EXPECT_EQ(ReadFile("zaderdata"), kNew);
    // Asks about the entry itself, so a link counts as present whatever it points to.
    EXPECT_EQ(fs::exists(fs::symlink_status(c.entry)), !c.removed);
    if (fs::exists("target")) {
        EXPECT_EQ(ReadFile("target"), "someone's");
    }
    // Nothing else in the directory has come or gone.
    std::vector<std::string> expected = {"zaderdata"};
    if (!c.removed) {
        expected.push_back(c.entry);
    }
    if (fs::exists("target")) {
        expected.push_back("target");
    }
    // NamesInCurrentDirectory sorts its result, and the entry may come before zaderdata, as
    // Colision.tbl.00000007.tmp does.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesInCurrentDirectory(), expected);
}

INSTANTIATE_TEST_SUITE_P(, TextFileLeftover, ::testing::ValuesIn(kLeftovers),
                         [](const auto& info) { return std::string(info.param.name); });

// A save that fails on the way: the old file stays as it was, and no temporary file.
struct WriteFailure {
    const char* name;
    void (*arrange)();  // in the child, just before the save
    int code;
    const char* report;
};

void PrintTo(const WriteFailure& c, std::ostream* out) {
    *out << c.name;
}

const WriteFailure kWriteFailures[] = {
    {"WriteRefused",
     [] {
         // Files may not grow past 8 bytes, as on a disk that fills up mid-write.
         std::signal(SIGXFSZ, SIG_IGN);
         // Passing the size limit normally kills the process with SIGXFSZ; with the signal
         // ignored, the write fails with an error that the save can report.
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         // kNew has 39 bytes, so the save cannot be completed. The error message still gets out,
         // since the limit applies to files and standard error is a pipe here.
         limit.rlim_cur = 8;
         setrlimit(RLIMIT_FSIZE, &limit);
     },
     101, "Runtime error 101: cannot write zaderdata: disk write error; zaderdata is unchanged\n"},
    {"DirectoryNotWritable",
     [] {
         // Making and renaming files needs write permission on the directory, so the save fails
         // even though zaderdata itself is writable.
         fs::permissions(".",
                         fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
         // Comes after the change of mode, because the new user would not own the directory and
         // could not change it.
         DropSuperuser();
     },
     5, "Runtime error 5: cannot write zaderdata: file access denied; zaderdata is unchanged\n"},
    {"NoDescriptorFree", UseUpDescriptors, 4,
     "Runtime error 4: cannot write zaderdata: too many open files; zaderdata is unchanged\n"},
};

class TextFileWriteFailure : public TextFileTest,
                             public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(TextFileWriteFailure, KeepsTheOldFileAndLeavesNoTemporaryFile) {
    WriteFile("zaderdata", kOld);
    const auto arrange = GetParam().arrange;
    const Stop stop = StopOfChild([arrange] {
        arrange();
        WriteTextFile("zaderdata", kNew);
    });
    // The mode is stored with the directory and outlives the child that changed it. Without write
    // permission back, an ordinary user could not empty and remove the directory at the end of the
    // test.
    fs::permissions(".", fs::perms::owner_all);  // as the test made it
    EXPECT_EQ(stop.code, GetParam().code);
    EXPECT_EQ(stop.report, GetParam().report);
    EXPECT_EQ(ReadFile("zaderdata"), kOld);
    EXPECT_EQ(NamesInCurrentDirectory(), std::vector<std::string>{"zaderdata"});
}

INSTANTIATE_TEST_SUITE_P(, TextFileWriteFailure, ::testing::ValuesIn(kWriteFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
