#pragma once
// A data set held in memory: fields from FieldDefs, rows added with
// Append/Insert and Post. Closing empties it.
#include "dataset/WkDB.h"

class TMemoryData : public TDataSet {
public:
    void EmptyTable();
    // Sorts the rows on the fields named in fieldNames (";"-separated):
    // texts by the Windows-1252 case table when caseInsensitive, by bytes
    // otherwise; NULL first; descending reverses the order. Equal rows keep
    // their order. The active record stays the same record.
    void SortOnFields(std::string_view fieldNames, bool caseInsensitive = true, bool descending = false);

protected:
    void InternalOpen() override {}
};
