#pragma once
// The library's database, transaction, statement and in-memory table
// classes. They add nothing to the classes they stand on; the agent's data
// modules and windows are written against these names.
#include "dataset/WkMemoryData.h"
#include "firebird/WkFirebird.h"

class TKivIBDatabase : public TFbDatabase { public: using TFbDatabase::TFbDatabase; };
class TKivIBTransaction : public TFbTransaction { public: using TFbTransaction::TFbTransaction; };
class TWkIBSQL : public TFbSQL { public: using TFbSQL::TFbSQL; };
class TKivMemoryData : public TMemoryData {};
// Known to the data grid, which sorts it on a clicked column.
class TWkMemoryData : public TKivMemoryData {};
