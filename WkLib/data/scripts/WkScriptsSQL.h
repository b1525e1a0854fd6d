#pragma once
// A holder of SQL scripts tagged with a name and a version, so a program can
// carry the scripts that create and upgrade its database. It runs nothing:
// its user walks the items in order and runs the newer ones.
#include <memory>
#include <string>
#include <vector>

#include "KivText.h"

class TKivSQLScriptVersionList;
class TWkScriptsSQL;

class TKivSQLScriptVersion {
public:
    explicit TKivSQLScriptVersion(TKivSQLScriptVersionList* collection = nullptr)
        : Collection(collection) {}

    // Copies Version, Name and the lines of Script, with the owning
    // collection in update mode meanwhile.
    void Assign(const TKivSQLScriptVersion& source);
    // Name + " - " + Version, e.g. "DATA.SQL - 1.02".
    std::string GetDisplayName() const;

    std::string Name;
    TStringList Script;
    std::string Version;
    TKivSQLScriptVersionList* Collection;
};

class TKivSQLScriptVersionList {
public:
    explicit TKivSQLScriptVersionList(TWkScriptsSQL* owner = nullptr) : owner_(owner) {}
    TKivSQLScriptVersionList(const TKivSQLScriptVersionList&) = delete;
    TKivSQLScriptVersionList& operator=(const TKivSQLScriptVersionList&) = delete;

    TWkScriptsSQL* Owner() const { return owner_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TKivSQLScriptVersion& Items(int index);               // throws EKivException out of range
    const TKivSQLScriptVersion& Items(int index) const;
    TKivSQLScriptVersion& Add();
    void Clear() { items_.clear(); }
    // Replaces the items with copies of the source's.
    void Assign(const TKivSQLScriptVersionList& source);

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate() { --updateCount_; }
    int UpdateCount() const { return updateCount_; }

private:
    TWkScriptsSQL* owner_;
    std::vector<std::unique_ptr<TKivSQLScriptVersion>> items_;
    int updateCount_ = 0;
};

class TWkScriptsSQL {
public:
    TWkScriptsSQL() : versions_(this) {}
    TKivSQLScriptVersionList& Versions() { return versions_; }
    const TKivSQLScriptVersionList& Versions() const { return versions_; }
    // Copies the given items into the owned collection (never replaces it).
    void SetVersions(const TKivSQLScriptVersionList& source) { versions_.Assign(source); }

private:
    TKivSQLScriptVersionList versions_;
};
