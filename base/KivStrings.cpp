/*
 * String lists with an object pointer per line, a shared wrapper over them, and a loader that
 * decodes a text file into such a wrapper. TStrings builds Add, IndexOf, Text, SetText, AddStrings
 * and Assign on its pure virtual accessors. TKivStringList supplies only storage of
 * text-and-object items, range checks and the sorted mode with its binary Find. TKivStrings
 * forwards each call to a list it owns or borrows, and reaches sorted-only operations through a
 * dynamic_cast to TKivStringList. TKivTextFile reads a file's bytes and decodes them, first with
 * the encoding DetectKivEncoding names and then with fixed fallbacks; it keeps the first encoding
 * whose lines, set through SetText and read back through GetText, give the decoded text back.
 */
#include "KivStrings.h"

#include "KivUtils.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// ---- TStrings ----
void TStrings::IndexError(int index) {
    throw EStringListError("Índice da lista fora dos limites (" + std::to_string(index) + ")");
}

// Appends by inserting at Count(). Lists that keep an order override this, and every line that
// SetText and AddStrings add passes through the override.
int TStrings::Add(const std::string& s) {
    const int index = Count();
    Insert(index, s);
    return index;
}

// Sets the object at the index Add returns. In a sorted TKivStringList under dupIgnore, Add
// returns the existing equal line, so that line's object is replaced and no line is added.
int TStrings::AddObject(const std::string& s, void* object) {
    const int index = Add(s);
    PutObject(index, object);
    return index;
}

// Linear scan that returns the first match; equality is AnsiCompareText's, which ignores case.
int TStrings::IndexOf(std::string_view s) const {
    for (int i = 0; i < Count(); ++i)
        if (AnsiCompareText(Get(i), s) == 0) return i;
    return -1;
}

// Matches by pointer identity, not by content; a null object finds the first line that has none.
int TStrings::IndexOfObject(const void* object) const {
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

// Every line, the last one included, ends with CR LF: an empty list gives an empty text, and a
// list of one empty line gives just CR LF.
std::string TStrings::Text() const {
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        out += Get(i);
        out += "\r\n";
    }
    return out;
}

void TStrings::SetText(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    Clear();
    size_t i = 0;
    // Each CR, LF or CR LF ends one line, and a break at the very end adds no empty line. Example
    // "a\n\rb": the LF ends "a" and the CR then ends an empty line, giving "a", "" and "b".
    const size_t n = text.size();
    while (i < n) {
        const size_t start = i;
        while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
        // Goes through the virtual Add, so a sorted list places each line by order and its
        // Duplicates mode may drop or refuse lines.
        Add(std::string(text.substr(start, i - start)));
        if (i < n && text[i] == '\r') ++i;
        if (i < n && text[i] == '\n') ++i;
    }
}

void TStrings::AddStrings(const TStrings& other) {
    // Taken first, so that a list can add its own lines once.
    std::vector<std::pair<std::string, void*>> lines;
    for (int i = 0; i < other.Count(); ++i) lines.emplace_back(other.Get(i), other.GetObject(i));
    for (const auto& line : lines) AddObject(line.first, line.second);
}

void TStrings::Assign(const TStrings& source) {
    // Without this guard, Clear would empty the source before AddStrings copies it.
    if (&source == this) return;
    Clear();
    AddStrings(source);
}

void TStrings::SaveToFile(const std::string& fileName) const { SaveBytesToFile(fileName, Text()); }

// ---- TKivStringList ----
const TKivStringList::Item& TKivStringList::At(int index) const {
    // Checked access shared by every indexed member; an index outside 0..Count()-1 raises
    // EStringListError through IndexError.
    if (index < 0 || index >= Count()) IndexError(index);
    return items_[static_cast<size_t>(index)];
}

TKivStringList::Item& TKivStringList::At(int index) {
    if (index < 0 || index >= Count()) IndexError(index);
    return items_[static_cast<size_t>(index)];
}

std::string TKivStringList::Get(int index) const { return At(index).text; }
void* TKivStringList::GetObject(int index) const { return At(index).object; }
void TKivStringList::PutObject(int index, void* object) { At(index).object = object; }

namespace {
[[noreturn]] void SortedListError() { throw EStringListError("Operação não permitida em lista ordenada"); }
}  // namespace

void TKivStringList::Put(int index, const std::string& s) {
    // Changing a line in place could break the order that Find relies on, so sorted lists refuse
    // it.
    if (sorted_) SortedListError();
    At(index).text = s;
}

void TKivStringList::Insert(int index, const std::string& s) {
    if (sorted_) SortedListError();
    // Count() itself is a valid index and appends.
    if (index < 0 || index > Count()) IndexError(index);
    items_.insert(items_.begin() + index, Item{s, nullptr});
}

void TKivStringList::Delete(int index) {
    // Called only for its range check, so a bad index raises before erase is reached.
    At(index);
    items_.erase(items_.begin() + index);
}

int TKivStringList::Compare(std::string_view a, std::string_view b) const {
    if (!CaseSensitive) return AnsiCompareText(a, b);
    const int c = a.compare(b);
    // Both branches give only -1, 0 or 1.
    return (c > 0) - (c < 0);
}

bool TKivStringList::Find(std::string_view s, int& index) const {
    // partition_point needs items_ already in Compare order, which the sorted mode keeps; it
    // yields the first item not less than s. Example: with items "a", "c", "e", s "d" gives index
    // 2 and false, and s "c" gives 1 and true.
    const auto at = std::partition_point(items_.begin(), items_.end(),
                                         [&](const Item& item) { return Compare(item.text, s) < 0; });
    index = static_cast<int>(at - items_.begin());
    return at != items_.end() && Compare(at->text, s) == 0;
}

int TKivStringList::Add(const std::string& s) {
    if (!sorted_) {
        items_.push_back(Item{s, nullptr});
        return Count() - 1;
    }
    int index;
    // Find's index is the first item not less than s, so in any mode other than dupIgnore and
    // dupError a duplicate goes in before the equal items already there.
    if (Find(s, index)) {
        if (duplicates_ == dupIgnore) return index;
        if (duplicates_ == dupError) throw EStringListError("A lista não aceita itens duplicados");
    }
    items_.insert(items_.begin() + index, Item{s, nullptr});
    return index;
}

int TKivStringList::IndexOf(std::string_view s) const {
    if (!sorted_) {
        for (int i = 0; i < Count(); ++i)
            if (Compare(items_[static_cast<size_t>(i)].text, s) == 0) return i;
        return -1;
    }
    int index;
    // On a sorted list this is the first of several equal items, since Find stops at the first
    // item not less than s.
    return Find(s, index) ? index : -1;
}

void TKivStringList::Sort() {
    // stable_sort keeps equal items in their present order.
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const Item& a, const Item& b) { return Compare(a.text, b.text) < 0; });
}

void TKivStringList::SetSorted(bool value) {
    // Sorting happens only when the mode turns on; turning it off leaves the order as it is.
    if (value && !sorted_) Sort();
    sorted_ = value;
}

// ---- TKivStrings ----
TKivStrings::TKivStrings() : owned_(std::make_unique<TKivStringList>()), list_(owned_.get()) {}

// Borrowing: owned_ stays empty, and the given list is neither copied nor deleted.
TKivStrings::TKivStrings(TStrings& list) : list_(&list) {}

TKivStringList& TKivStrings::StringList() {
    // Raises EInvalidCast, while the sorted-only forwards below raise EKivException through
    // Sortable.
    auto* sortable = dynamic_cast<TKivStringList*>(list_);
    if (!sortable) throw EInvalidCast("Conversão de classe inválida");
    return *sortable;
}

TKivStringList& TKivStrings::Sortable(const char* method) const {
    auto* sortable = dynamic_cast<TKivStringList*>(list_);
    if (!sortable)
        RaiseKivExceptionFmt("TStrings class used at construction does not support %s method", {method});
    return *sortable;
}

// IndexOfObject gives -1 for an absent object, and the wrapped list's Get or Put decides what
// follows; TKivStringList raises EStringListError.
std::string TKivStrings::GetByObject(const void* object) const { return list_->Get(list_->IndexOfObject(object)); }

void TKivStrings::PutByObject(const void* object, const std::string& s) {
    list_->Put(list_->IndexOfObject(object), s);
}

// These six need TKivStringList; over any other TStrings they raise EKivException naming the
// method.
TDuplicates TKivStrings::Duplicates() const { return Sortable("Duplicates").Duplicates(); }
void TKivStrings::SetDuplicates(TDuplicates mode) { Sortable("Duplicates").SetDuplicates(mode); }
bool TKivStrings::Sorted() const { return Sortable("Sorted").Sorted(); }
void TKivStrings::SetSorted(bool value) { Sortable("Sorted").SetSorted(value); }
bool TKivStrings::Find(std::string_view s, int& index) const { return Sortable("Find").Find(s, index); }
void TKivStrings::Sort() { Sortable("Sort").Sort(); }

void TKivStrings::LoadFromFile(const std::string& fileName) {
    // Held by a shared_ptr this hands the loader a reference of its own;
    // otherwise a non-owning one that lives only for this call.
    std::shared_ptr<IKivStrings> self = weak_from_this().lock();
    // The aliasing constructor with an empty owner gives a pointer that owns nothing, so dropping
    // it never deletes this.
    if (!self) self = std::shared_ptr<IKivStrings>(std::shared_ptr<void>(), this);
    // The loader fills this wrapper through SetText, and the temporary loader is gone when the
    // call returns.
    TKivTextFile(self).LoadFromFile(fileName);
}

void TKivStrings::AddStrings(const IKivStrings& strings) {
    // Lines and objects come through the other wrapper's list; TStrings::AddStrings copies them
    // first, so a wrapper may add its own lines.
    list_->AddStrings(strings.Strings());
}

void TKivStrings::Assign(const IKivStrings& source) { list_->Assign(source.Strings()); }

namespace {
// The base library keeps one list of its own for the program's lifetime.
const std::shared_ptr<IKivStrings> libraryStrings = std::make_shared<TKivStrings>();
}  // namespace

// ---- Encodings ----
TKivEncoding DetectKivEncoding(std::string_view head) {
    // Only the first six bytes are inspected, and the UTF-16 marks are checked before the UTF-8
    // one.
    head = head.substr(0, 6);
    if (head.size() >= 2 && head.substr(0, 2) == "\xFF\xFE") return keUtf16LE;
    if (head.size() >= 2 && head.substr(0, 2) == "\xFE\xFF") return keUtf16BE;
    if (head.size() >= 3 && head.substr(0, 3) == "\xEF\xBB\xBF") return keUtf8;
    return keAnsi;
}

int ReadKivEncoding(std::string_view data, int position, TKivEncoding encoding, std::string& text) {
    text.clear();
    // A negative position means after the mark: 3 bytes for UTF-8, 2 for either UTF-16 and none
    // for keAnsi. A position past the end leaves no bytes, and the call returns 0.
    if (position < 0) position = encoding == keUtf8 ? 3 : encoding == keAnsi ? 0 : 2;
    const std::string_view bytes = data.substr(std::min(data.size(), static_cast<size_t>(position)));
    switch (encoding) {
        case keUtf16LE:
        case keUtf16BE: {
            // An odd count cannot be split into 16-bit units; text stays empty and -1 is returned.
            if (bytes.size() % 2 != 0) return -1;
            // hi is the offset of each unit's high byte: bytes 41 00 read as LE give 0x0041, and
            // read as BE give 0x4100.
            const int hi = encoding == keUtf16LE ? 1 : 0;
            std::u16string wide(bytes.size() / 2, u'\0');
            for (size_t i = 0; i < wide.size(); ++i)
                wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i + hi]) << 8 |
                                                static_cast<unsigned char>(bytes[2 * i + 1 - hi]));
            text = Utf16ToAnsi(wide);
            break;
        }
        case keUtf8:
            // Invalid UTF-8 yields an empty text while the byte count is still returned, so
            // callers must check the text as well.
            text = Utf8ToAnsi(bytes);
            break;
        case keAnsi:
            text.assign(bytes);
            break;
    }
    // The count is of bytes taken from position, not of characters decoded.
    return static_cast<int>(bytes.size());
}

// ---- TKivTextFile ----
namespace {
// CR LF, a lone CR and a lone LF each become CR LF.
std::string NormaliseLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // A CR directly followed by LF is taken as one break; LF followed by CR is two.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}
}  // namespace

TKivTextFile::TKivTextFile(std::shared_ptr<IKivStrings> strings) : strings_(std::move(strings)) {}

// Reads with the encoding into the list and tells whether the list holds the
// whole text: its lines give the normalised text back, or (when not exact)
// that text with a line break put after its last line. A list cut short at a
// NUL byte never fits, even where the lengths happen to match.
bool TKivTextFile::Fits(std::string_view data, int position, TKivEncoding encoding, bool exact) {
    std::string text;
    // A count of 0 or -1 covers no bytes after position and odd UTF-16, and an empty text covers
    // invalid UTF-8. Each trial that gets past this check overwrites the list, so after a failed
    // load the list holds the lines of the last trial that got this far.
    if (ReadKivEncoding(data, position, encoding, text) <= 0 || text.empty()) return false;
    strings_->SetText(text);
    const std::string normalised = NormaliseLineBreaks(text);
    const std::string listText = strings_->GetText();
    // GetText ends every line with CR LF, so only a text that ends in a break can match exactly.
    // Example: "a\rb" gives lines "a" and "b" and list text "a\r\nb\r\n", while the normalised
    // text is "a\r\nb", so it fits only when not exact. A sorted wrapped list that reorders or
    // drops lines makes the texts differ.
    return listText == normalised || (!exact && listText == normalised + "\r\n");
}

void TKivTextFile::LoadFromBytes(std::string_view data) {
    // The announced encoding is read from after its mark and may lack a final line break.
    if (Fits(data, -1, DetectKivEncoding(data), false)) return;
    // Fallbacks read the whole file from byte 0, mark included, and must fit exactly. keAnsi takes
    // any bytes as they are, so it is tried last.
    for (TKivEncoding encoding : {keUtf16LE, keUtf16BE, keUtf8, keAnsi})
        if (Fits(data, 0, encoding, true)) return;
    RaiseKivException("File encoding unknown");
}

void TKivTextFile::LoadFromFile(const std::string& fileName) {
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    // Each OS failure is raised with the errno taken before any other call can change it.
    if (fd < 0) RaiseLastOSError(errno);
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried, not treated as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            // errno is copied before close, which may overwrite it.
            RaiseLastOSError(err);
        }
        // read returns 0 only at end of file.
        if (n == 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    try {
        LoadFromBytes(data);
    } catch (...) {
        // No system call failed: the loading's own error is not kept.
        RaiseLastOSError(0);
    }
}
