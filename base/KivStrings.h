#pragma once
// String lists with an object attached to each line, a reference-counted
// wrapper over them (IKivStrings) and a text file loader that finds the
// file's encoding by its byte-order mark and by trial.
#include "KivText.h"
#include "KivTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---- String lists ----
// The plain list of lines. Each line carries an object pointer that the list
// never owns or frees. Text() puts CR LF after every line; SetText splits on
// CR, LF and CR LF and, as the classic list does, ends at the first NUL byte.
class TStrings {
public:
    virtual ~TStrings() = default;

    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;        // EStringListError out of range
    virtual void Put(int index, const std::string& s) = 0;
    virtual void* GetObject(int index) const = 0;
    virtual void PutObject(int index, void* object) = 0;
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    virtual int Add(const std::string& s);               // appends; returns the line's index
    int AddObject(const std::string& s, void* object);
    virtual int IndexOf(std::string_view s) const;       // AnsiCompareText; -1 when absent
    int IndexOfObject(const void* object) const;         // -1 when absent

    std::string Text() const;
    void SetText(std::string_view text);
    void AddStrings(const TStrings& other);              // lines with their objects
    void Assign(const TStrings& source);                 // replaces lines and objects
    // The text as it stands; a new file is readable by its owner only.
    void SaveToFile(const std::string& fileName) const;

protected:
    [[noreturn]] static void IndexError(int index);
};

// The sorted-capable list: kept in order when Sorted, with a duplicates mode
// and a search by halving. Compares with AnsiCompareText unless CaseSensitive.
class TKivStringList : public TStrings {
public:
    int Count() const override { return static_cast<int>(items_.size()); }
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;   // EStringListError when Sorted
    void* GetObject(int index) const override;
    void PutObject(int index, void* object) override;
    void Insert(int index, const std::string& s) override;   // EStringListError when Sorted
    void Delete(int index) override;
    void Clear() override { items_.clear(); }
    int Add(const std::string& s) override;   // Sorted: at its place, by Duplicates
    int IndexOf(std::string_view s) const override;

    // Sorted lists: true when s is there; index is its position or where it goes.
    bool Find(std::string_view s, int& index) const;
    void Sort();
    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates value) { duplicates_ = value; }
    bool CaseSensitive = false;

private:
    struct Item {
        std::string text;
        void* object = nullptr;
    };
    const Item& At(int index) const;
    Item& At(int index);
    int Compare(std::string_view a, std::string_view b) const;
    std::vector<Item> items_;
    bool sorted_ = false;
    TDuplicates duplicates_ = dupIgnore;
};

// ---- Reference-counted wrapper ----
// Every operation forwards to the wrapped list. Those of the sorted-capable
// list raise EKivException "TStrings class used at construction does not
// support <name> method" when the wrapped list is of another class.
class IKivStrings {
public:
    virtual ~IKivStrings() = default;
    virtual TStrings& Strings() = 0;                       // the wrapped list
    virtual const TStrings& Strings() const = 0;
    virtual TKivStringList& StringList() = 0;              // EInvalidCast for another class
    virtual void PutString(int index, const std::string& s) = 0;
    virtual std::string GetString(int index) const = 0;
    virtual std::string GetText() const = 0;
    virtual void SetText(std::string_view text) = 0;
    virtual void* GetObject(int index) const = 0;
    virtual void PutObject(int index, void* object) = 0;
    virtual std::string GetByObject(const void* object) const = 0;   // EStringListError when absent
    virtual void PutByObject(const void* object, const std::string& s) = 0;
    virtual int Count() const = 0;
    virtual TDuplicates Duplicates() const = 0;
    virtual void SetDuplicates(TDuplicates mode) = 0;
    virtual bool Sorted() const = 0;
    virtual void SetSorted(bool value) = 0;
    virtual int Add(const std::string& s) = 0;
    virtual int IndexOf(std::string_view s) const = 0;
    virtual int AddObject(const std::string& s, void* object) = 0;
    virtual bool Find(std::string_view s, int& index) const = 0;
    virtual void Clear() = 0;
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void Delete(int index) = 0;
    virtual void SaveToFile(const std::string& fileName) const = 0;
    virtual void LoadFromFile(const std::string& fileName) = 0;   // through TKivTextFile
    virtual void Sort() = 0;
    virtual void AddStrings(const TStrings& strings) = 0;
    virtual void AddStrings(const IKivStrings& strings) = 0;
    virtual void Assign(const TStrings& source) = 0;
    virtual void Assign(const IKivStrings& source) = 0;
};

// Held through std::shared_ptr (make_shared): it lives as long as references
// to it do. Created without a list it makes a TKivStringList of its own;
// created over a list it wraps that one, which must outlive it.
class TKivStrings : public IKivStrings, public std::enable_shared_from_this<TKivStrings> {
public:
    TKivStrings();
    explicit TKivStrings(TStrings& list);
    TKivStrings(const TKivStrings&) = delete;
    TKivStrings& operator=(const TKivStrings&) = delete;

    TStrings& Strings() override { return *list_; }
    const TStrings& Strings() const override { return *list_; }
    TKivStringList& StringList() override;
    void PutString(int index, const std::string& s) override { list_->Put(index, s); }
    std::string GetString(int index) const override { return list_->Get(index); }
    std::string GetText() const override { return list_->Text(); }
    void SetText(std::string_view text) override { list_->SetText(text); }
    void* GetObject(int index) const override { return list_->GetObject(index); }
    void PutObject(int index, void* object) override { list_->PutObject(index, object); }
    std::string GetByObject(const void* object) const override;
    void PutByObject(const void* object, const std::string& s) override;
    int Count() const override { return list_->Count(); }
    TDuplicates Duplicates() const override;
    void SetDuplicates(TDuplicates mode) override;
    bool Sorted() const override;
    void SetSorted(bool value) override;
    int Add(const std::string& s) override { return list_->Add(s); }
    int IndexOf(std::string_view s) const override { return list_->IndexOf(s); }
    int AddObject(const std::string& s, void* object) override { return list_->AddObject(s, object); }
    bool Find(std::string_view s, int& index) const override;
    void Clear() override { list_->Clear(); }
    void Insert(int index, const std::string& s) override { list_->Insert(index, s); }
    void Delete(int index) override { list_->Delete(index); }
    void SaveToFile(const std::string& fileName) const override { list_->SaveToFile(fileName); }
    void LoadFromFile(const std::string& fileName) override;
    void Sort() override;
    void AddStrings(const TStrings& strings) override { list_->AddStrings(strings); }
    void AddStrings(const IKivStrings& strings) override;
    void Assign(const TStrings& source) override { list_->Assign(source); }
    void Assign(const IKivStrings& source) override;

private:
    TKivStringList& Sortable(const char* method) const;
    std::unique_ptr<TStrings> owned_;
    TStrings* list_;
};

// ---- Text files of undeclared encoding ----
enum TKivEncoding {
    keUtf16LE = 0,   // mark FF FE
    keUtf16BE = 1,   // mark FE FF
    keUtf8 = 2,      // mark EF BB BF
    keAnsi = 3,      // no mark: Windows-1252
};

// The encoding that the first bytes of a file announce (keAnsi without a mark).
TKivEncoding DetectKivEncoding(std::string_view head);
// Decodes data from `position` to the end (a negative position: after the
// encoding's mark) into Windows-1252 text (characters it lacks become '?').
// Returns the byte count read, or -1 for UTF-16 of an odd byte count. Invalid
// UTF-8 gives the empty text.
int ReadKivEncoding(std::string_view data, int position, TKivEncoding encoding, std::string& text);

class IKivTextFile {
public:
    virtual ~IKivTextFile() = default;
    virtual std::string GetText() const = 0;
    virtual void SetText(std::string_view text) = 0;
    virtual void LoadFromFile(const std::string& fileName) = 0;
};

// Loads a text file into the IKivStrings it was given: the encoding of the
// byte-order mark first; when that reads nothing or the lines do not match
// the text, UTF-16 LE, UTF-16 BE, UTF-8 and Windows-1252 are tried on the
// whole file, the first whose lines give the text back exactly being taken.
class TKivTextFile : public IKivTextFile {
public:
    explicit TKivTextFile(std::shared_ptr<IKivStrings> strings);
    std::string GetText() const override { return strings_->GetText(); }
    void SetText(std::string_view text) override { strings_->SetText(text); }
    // Any failure, of the file or of the encoding, reaches the caller as
    // EOSError with the system's error number (0 when no system call failed).
    void LoadFromFile(const std::string& fileName) override;
    // The loading itself; raises EKivException "File encoding unknown" when no
    // encoding fits.
    void LoadFromBytes(std::string_view data);

private:
    bool Fits(std::string_view data, int position, TKivEncoding encoding, bool exact);
    std::shared_ptr<IKivStrings> strings_;
};
