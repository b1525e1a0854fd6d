/*
 * Exercises TKivTextFile loading through TKivStrings. It detects UTF-8 and UTF-16 by byte-order
 * mark, tries UTF-16 without a mark, and otherwise keeps the bytes, handing back lines in
 * Windows-1252. File load failures surface as EOSError, and saving is owner-only with CRLF breaks.
 * A TKivStrings built over another TStrings forwards plain operations but refuses sorted ones; the
 * fixture writes each case to a fresh file.
 */
#include "KivStrings.h"

#include "TestTempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Writes each 16-bit unit as two bytes in the chosen order after an optional FEFF mark, so 'A' in
// little-endian gives 'A' and then a zero byte.
std::string Utf16(std::u16string_view text, bool bigEndian, bool mark) {
    std::string out;
    auto put = [&](char16_t u) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    if (mark) put(0xFEFF);
    for (char16_t u : text) put(u);
    return out;
}

// A plain list that is not the sorted-capable one.
class TPlainStrings : public TStrings {
public:
    int Count() const override { return static_cast<int>(lines.size()); }
    // Reads and writes go through at(), so a bad index there throws std::out_of_range.
    std::string Get(int i) const override { return lines.at(static_cast<size_t>(i)).first; }
    void Put(int i, const std::string& s) override { lines.at(static_cast<size_t>(i)).first = s; }
    void* GetObject(int i) const override { return lines.at(static_cast<size_t>(i)).second; }
    void PutObject(int i, void* o) override { lines.at(static_cast<size_t>(i)).second = o; }
    void Insert(int i, const std::string& s) override { lines.insert(lines.begin() + i, {s, nullptr}); }
    void Delete(int i) override { lines.erase(lines.begin() + i); }
    void Clear() override { lines.clear(); }
    std::vector<std::pair<std::string, void*>> lines;
};

std::vector<std::string> Lines(const IKivStrings& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i) out.push_back(s.GetString(i));
    return out;
}

class TextFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& bytes) {
        // The counter gives every call its own name, f1.txt, f2.txt and so on, and binary mode
        // writes the bytes unchanged.
        const std::string name = dir + "f" + std::to_string(++files) + ".txt";
        std::ofstream(name, std::ios::binary) << bytes;
        return name;
    }
    TTestTempDir tmp;
    std::string dir = tmp.Path() + "/";
    int files = 0;
};

}  // namespace

TEST_F(TextFileTest, LoadsEachEncoding) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;   // Windows-1252
    };
    // Marked UTF-8 is converted, and characters with no Windows-1252 byte become ?. Unmarked UTF-8
    // stays as raw bytes. A UTF-8 mark over invalid bytes keeps the whole file, mark included.
    const Case cases[] = {
        {"UTF-8 mark, last line without break", "\xEF\xBB\xBF" "A\xC3\xA7\xC3\xA3o\r\nfim", {"Ação", "fim"}},
        {"UTF-8 mark, characters Windows-1252 lacks", "\xEF\xBB\xBF\xE2\x82\xAC \xE2\x9C\x93\n", {"€ ?"}},
        {"UTF-16 LE mark", Utf16(u"Olá\nmundo", false, true), {"Olá", "mundo"}},
        {"UTF-16 BE mark", Utf16(u"É\r\nçã\r\n", true, true), {"É", "çã"}},
        {"Windows-1252, lone CR breaks", "Ação\rR$ 1,00\r", {"Ação", "R$ 1,00"}},
        {"UTF-8 without mark keeps its bytes", "A\xC3\xA7\n", {"A\xC3\xA7"}},
        {"UTF-16 LE without mark, by trial", Utf16(u"AB\r\nçã\r\n", false, false), {"AB", "çã"}},
        {"UTF-16 BE without mark, by trial", Utf16(u"Olá\n", true, false), {"Olá"}},
        {"UTF-8 mark with invalid bytes keeps them", "\xEF\xBB\xBF" "A\xFF\n", {"\xEF\xBB\xBF" "A\xFF"}},
    };
    for (const Case& c : cases) {
        auto strings = std::make_shared<TKivStrings>();
        // The old line must vanish, so loading replaces what the list held.
        strings->Add("old line");
        strings->LoadFromFile(Write(c.bytes));
        EXPECT_EQ(Lines(*strings), c.lines) << c.what;
    }
}

TEST_F(TextFileTest, FailuresReachTheCallerAsSystemErrors) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"mark and nothing else", "\xFF\xFE"},
        // Lists cut at the NUL: "A" alone would be taken by length.
        {"UTF-16 LE without mark or final break", Utf16(u"AB", false, false)},
        {"NUL byte where the lengths match", std::string("A\0B", 3)},
    };
    // Each of these raises EOSError with code 0 and one fixed message rather than yielding an
    // empty list.
    for (const Case& c : cases) {
        auto strings = std::make_shared<TKivStrings>();
        try {
            TKivTextFile(strings).LoadFromFile(Write(c.bytes));
            ADD_FAILURE() << c.what;
        } catch (const EOSError& e) {
            EXPECT_EQ(e.ErrorCode, 0) << c.what;
            EXPECT_EQ(e.Message, "Uma chamada a uma função do sistema operacional falhou") << c.what;
        }
    }
    try {
        // Fed the bytes directly, the same empty input raises EKivException instead.
        TKivTextFile(std::make_shared<TKivStrings>()).LoadFromBytes("");
        ADD_FAILURE();
    } catch (const EKivException& e) {
        EXPECT_EQ(e.Message, "File encoding unknown");
    }
    // A missing file and a directory carry their errno, and the message opens with that code
    // followed by CRLF; the list keeps its old line.
    for (auto [name, code] : {std::pair{dir + "missing.txt", ENOENT}, std::pair{dir, EISDIR}}) {
        auto strings = std::make_shared<TKivStrings>();
        strings->Add("kept");
        try {
            strings->LoadFromFile(name);
            ADD_FAILURE() << name;
        } catch (const EOSError& e) {
            EXPECT_EQ(e.ErrorCode, code);
            EXPECT_EQ(e.Message.rfind("Erro do sistema. Código: " + std::to_string(code) + ".\r\n", 0), 0u)
                << e.Message;
        }
        EXPECT_EQ(Lines(*strings), std::vector<std::string>{"kept"});
    }
}

TEST_F(TextFileTest, SaveIsOwnerOnlyAndLoadsBack) {
    auto strings = std::make_shared<TKivStrings>();
    // The input break is LF, but the saved file has CRLF after each line.
    strings->SetText("Ação\nCNPJ 12.345.678/0001-95");
    const std::string name = dir + "out.txt";
    strings->SaveToFile(name);
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Ação\r\nCNPJ 12.345.678/0001-95\r\n");

    // A wrapper that no shared_ptr holds loads as well.
    TKivStringList list;
    // This TKivStrings wraps list, so loading through it fills list.
    TKivStrings onStack(list);
    onStack.LoadFromFile(name);
    EXPECT_EQ(list.Text(), strings->GetText());
}

TEST(KivStringsTest, OtherListClassRefusesSortedOperations) {
    TPlainStrings plain;
    auto strings = std::make_shared<TKivStrings>(plain);
    int index = 0;
    // Each refused operation names itself in the exception text.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"Find", [&] { strings->Find("a", index); }},
        {"Duplicates", [&] { strings->Duplicates(); }},
        {"Duplicates", [&] { strings->SetDuplicates(dupAccept); }},
        {"Sorted", [&] { strings->Sorted(); }},
        {"Sorted", [&] { strings->SetSorted(true); }},
        {"Sort", [&] { strings->Sort(); }},
    };
    for (const auto& [method, call] : calls) {
        try {
            call();
            ADD_FAILURE() << method;
        } catch (const EKivException& e) {
            EXPECT_EQ(e.Message, std::string("TStrings class used at construction does not support ") + method +
                                     " method");
        }
    }
    EXPECT_THROW(strings->StringList(), EInvalidCast);

    // Everything else reaches the wrapped list.
    int a = 0, b = 0;
    strings->SetText("um\r\ndois");
    strings->AddObject("três", &a);
    strings->PutObject(0, &b);
    // PutByObject finds the line holding &a and replaces its text; IndexOf then finds TRÊS from
    // três, ignoring the case of accented letters.
    strings->PutByObject(&a, "TRÊS");
    EXPECT_EQ(strings->GetByObject(&b), "um");
    EXPECT_EQ(strings->IndexOf("três"), 2);
    EXPECT_EQ(plain.Text(), "um\r\ndois\r\nTRÊS\r\n");
    EXPECT_EQ(&strings->Strings(), &plain);
}

TEST(KivStringsTest, OwnListSortsWithObjectsAndDuplicates) {
    auto strings = std::make_shared<TKivStrings>();
    int b = 0, c = 0;
    strings->AddObject("carlos", &c);
    strings->AddObject("Beto", &b);
    strings->Add("Ábaco");
    // Sort puts Ábaco first, so the order is not by raw bytes, and each object moves with its
    // line.
    strings->Sort();
    EXPECT_EQ(strings->GetText(), "Ábaco\r\nBeto\r\ncarlos\r\n");
    EXPECT_EQ(strings->GetObject(1), &b);
    EXPECT_EQ(strings->GetByObject(&c), "carlos");
    // A pointer that no line holds makes GetByObject throw.
    EXPECT_THROW(strings->GetByObject(&strings), EStringListError);

    strings->SetSorted(true);
    int index = -1;
    // bianca would go between Beto and carlos, so the miss reports index 2.
    EXPECT_FALSE(strings->Find("bianca", index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(strings->Add("BETO"), 1);   // dupIgnore: the line already there
    EXPECT_EQ(strings->Count(), 3);
    strings->SetDuplicates(dupError);
    EXPECT_THROW(strings->Add("beto"), EStringListError);
    strings->SetDuplicates(dupAccept);
    strings->Add("beto");
    EXPECT_EQ(strings->Count(), 4);
    EXPECT_THROW(strings->Insert(0, "zeca"), EStringListError);
    EXPECT_THROW(strings->PutString(0, "zeca"), EStringListError);
    // On its own list, StringList() and Strings() are the same object.
    EXPECT_EQ(&strings->StringList(), &strings->Strings());
}

TEST(KivStringsTest, CopiesBetweenWrappers) {
    auto from = std::make_shared<TKivStrings>();
    auto to = std::make_shared<TKivStrings>();
    int o = 0;
    from->AddObject("a", &o);
    from->Add("b");
    to->Add("x");
    to->AddStrings(*from);
    EXPECT_EQ(to->GetText(), "x\r\na\r\nb\r\n");
    // Objects travel with their lines.
    EXPECT_EQ(to->GetObject(1), &o);
    // Adding a list to itself appends its three lines once, not endlessly, and assigning it to
    // itself changes nothing.
    to->AddStrings(*to);   // its own lines, once
    EXPECT_EQ(to->Count(), 6);
    to->Assign(*to);
    EXPECT_EQ(to->Count(), 6);
    to->Assign(*from);
    EXPECT_EQ(to->GetText(), from->GetText());
    TPlainStrings plain;
    plain.SetText(std::string("p\r\nq\0r", 6));   // the list ends at a NUL byte
    // Assign copies from any TStrings, here a plain list holding only p and q.
    to->Assign(plain);
    EXPECT_EQ(to->GetText(), "p\r\nq\r\n");
}
