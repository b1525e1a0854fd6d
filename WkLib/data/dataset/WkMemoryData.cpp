/*
 * Memory-only operations: dropping every row, and a stable sort of the rows on a list of fields
 * that keeps the cursor on the same record.
 */
#include "dataset/WkMemoryData.h"

#include <algorithm>

#include "KivText.h"

void TMemoryData::EmptyTable() {
    if (!Active()) return;
    // Any pending insert or edit is dropped before its rows go.
    Cancel();
    ClearRecords();
    First();
}

void TMemoryData::SortOnFields(std::string_view fieldNames, bool caseInsensitive, bool descending) {
    if (!Active()) throw EDatabaseError(Name + ": Cannot perform this operation on a closed dataset");
    // A pending edit is posted or cancelled so the sort works on settled rows.
    CheckBrowseMode();
    const std::vector<TField*> keys = FieldsByNames(fieldNames);
    if (keys.empty()) return;
    // The bookmark is the record's id, not its position; the loop after the sort finds that id
    // again.
    const TBookmark current = GetBookmark();
    auto compare = [&](const TRecord& a, const TRecord& b) {
        for (TField* f : keys) {
            const TFbVariant& x = a.values[f->Index()];
            const TFbVariant& y = b.values[f->Index()];
            int c;
            if (!x.IsNull() && !y.IsNull() && x.Kind() == TFbValueKind::Text && y.Kind() == TFbValueKind::Text) {
                c = caseInsensitive ? AnsiCompareText(x.AsString(), y.AsString()) : x.AsString().compare(y.AsString());
                // Scaled to -1, 0 or 1, the range Compare gives.
                c = c < 0 ? -1 : (c > 0 ? 1 : 0);
            } else {
                c = x.Compare(y);
            }
            // The first key that differs decides; equal keys return false, which keeps their order
            // in the stable sort.
            if (c != 0) return descending ? c > 0 : c < 0;
        }
        return false;
    };
    std::stable_sort(records_.begin(), records_.end(), compare);
    for (int i = 0; i < RecordCount(); ++i)
        if (records_[i].id == current) SetCurrent(i);
    DataEvent(deDataSetChange);
}
