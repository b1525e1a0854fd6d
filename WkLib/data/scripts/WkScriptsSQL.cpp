/*
 * Keeps an ordered list of named, versioned SQL scripts. The list owns each item through a unique
 * pointer, and each item points back to its list, so copying an item brackets the copy in the
 * list's update count. Copying a list rebuilds every item through Add and the item's Assign.
 */
#include "scripts/WkScriptsSQL.h"

#include "KivTypes.h"

void TKivSQLScriptVersion::Assign(const TKivSQLScriptVersion& source) {
    if (&source == this) return;
    // The guard raises the update count for the whole copy and lowers it on every exit, even when
    // a member's assignment throws; an item with no collection skips both.
    struct UpdateGuard {
        TKivSQLScriptVersionList* list;
        explicit UpdateGuard(TKivSQLScriptVersionList* l) : list(l) { if (list) list->BeginUpdate(); }
        ~UpdateGuard() { if (list) list->EndUpdate(); }
    } guard(Collection);
    Version = source.Version;
    Name = source.Name;
    Script = source.Script;
}

std::string TKivSQLScriptVersion::GetDisplayName() const {
    return Name + " - " + Version;
}

TKivSQLScriptVersion& TKivSQLScriptVersionList::Items(int index) {
    if (index < 0 || index >= Count()) throw EKivException("List index out of bounds (" + std::to_string(index) + ")");
    return *items_[static_cast<size_t>(index)];
}

const TKivSQLScriptVersion& TKivSQLScriptVersionList::Items(int index) const {
    return const_cast<TKivSQLScriptVersionList*>(this)->Items(index);
}

TKivSQLScriptVersion& TKivSQLScriptVersionList::Add() {
    items_.push_back(std::make_unique<TKivSQLScriptVersion>(this));
    return *items_.back();
}

void TKivSQLScriptVersionList::Assign(const TKivSQLScriptVersionList& source) {
    if (&source == this) return;
    BeginUpdate();
    try {
        items_.clear();
        // Each copy is a new item owned by this list, so its Collection points here and not at the
        // source's list; the count reaches 2 during each item's copy.
        for (int i = 0; i < source.Count(); ++i) Add().Assign(source.Items(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}
