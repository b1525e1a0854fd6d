#include "folder/WalkWrites.h"

#include "MD5Digest2002.h"
#include "export/CustomExportData.h"
#include "folder/FolderChecks.h"
#include "folder/FolderClaims.h"

#include <map>
#include <memory>

namespace {

// The read times of many folders go to the server in one statement per
// group: each folder's row is updated, or inserted when it has none, as one
// update and one insert would.
void WriteReadTimes(TKivIBDatabase& db, TKivIBTransaction& tr, const std::vector<const TWalkBatch::TReadTime*>& times) {
    // Folder names are declared as wide as the group's longest needs: the
    // message a statement sends is as long as its declared parameters.
    std::map<std::pair<size_t, size_t>, std::unique_ptr<TWkIBSQL>> blocks;   // by folders and width
    for (size_t from = 0; from < times.size();) {
        size_t width = 128, count = 0;
        while (from + count < times.size() && count < (width > 256 ? 32u : 64u)) {
            const size_t need = FolderColumnText(times[from + count]->Folder).size();
            const size_t w = need <= 128 ? 128 : need <= 256 ? 256 : 1024;
            if (w > width && count >= (w > 256 ? 32u : 64u)) break;
            width = std::max(width, w);
            ++count;
        }
        std::unique_ptr<TWkIBSQL>& block = blocks[{count, width}];
        if (!block) {
            std::string head = "execute block (", body;
            for (size_t i = 0; i < count; ++i) {
                const std::string n = std::to_string(i);
                head += (i ? ", h" : "h") + n + " varchar(32) = ?, f" + n + " varchar(" + std::to_string(width) +
                        ") = ?, d" + n + " varchar(30) = ?";
                body += " update FOLDERS set DATA_HORA = :d" + n + " where HASH = :h" + n +
                        "; if (row_count = 0) then insert into FOLDERS (HASH, FOLDER, DATA_HORA) values (:h" + n +
                        ", :f" + n + ", :d" + n + ");";
            }
            block = std::make_unique<TWkIBSQL>(&db, &tr);
            block->ParamCheck = false;   // the block's own variables are named with ':'
            block->SetSQL(head + ") as begin" + body + " end");
            block->Prepare();
        }
        for (size_t i = 0; i < count; ++i) {
            const TWalkBatch::TReadTime& t = *times[from + i];
            block->Params(static_cast<int>(3 * i)).AsString(MD5StringHex(t.Folder));
            block->Params(static_cast<int>(3 * i + 1)).AsString(FolderColumnText(t.Folder));
            block->Params(static_cast<int>(3 * i + 2)).AsString(t.When);
        }
        block->ExecQuery();
        from += count;
    }
}

void WriteIndex(TKivIBDatabase& db, TKivIBTransaction& tr, const std::string& root, int instance, int index) {
    const std::string hash = MD5StringHex(root);
    TWkIBSQL update(&db, &tr), insert(&db, &tr);
    update.SetSQL(" update FOLDERS_READ_INDEX set FOLDER_INDEX = :FOLDER_INDEX where HASH = :HASH and "
                  "INSTANCIA = :INSTANCIA ");
    update.ParamByName("HASH").AsString(hash);
    update.ParamByName("INSTANCIA").AsInteger(instance);
    update.ParamByName("FOLDER_INDEX").AsInteger(index);
    update.ExecQuery();
    if (update.RowsAffected() != 0) return;
    insert.SetSQL(" insert into FOLDERS_READ_INDEX (HASH, FOLDER, FOLDER_INDEX, INSTANCIA ) values "
                  "(:HASH, :FOLDER, :FOLDER_INDEX, :INSTANCIA )");
    insert.ParamByName("HASH").AsString(hash);
    insert.ParamByName("FOLDER").AsString(FolderColumnText(root));
    insert.ParamByName("FOLDER_INDEX").AsInteger(index);
    insert.ParamByName("INSTANCIA").AsInteger(instance);
    insert.ExecQuery();
}

}  // namespace

std::string FolderColumnText(const std::string& folder) {
    return folder.size() > 1024 ? folder.substr(0, 1024) : folder;
}

TWalkWriter::TWalkWriter(TTarget target) : target_(std::move(target)) {
    tr_.SetDefaultDatabase(&db_);
    // As the module's own local transaction.
    tr_.Params = {"read_committed", "rec_version", "nowait"};
    tr_.OnCommit = target_.OnCommit;
    db_.DefaultTransaction = &tr_;
    db_.SQLDialect = 3;
}

TWalkWriter::~TWalkWriter() {
    if (thread_.joinable()) thread_.join();
    try {
        db_.Close();
    } catch (...) {
    }
}

void TWalkWriter::Wait() {
    if (thread_.joinable()) thread_.join();
    if (!error_) return;
    std::exception_ptr e = error_;
    error_ = nullptr;
    failed_ = true;
    std::rethrow_exception(e);
}

void TWalkWriter::Commit(const TWalkBatch& batch, bool writeIndex, TKivIBDatabase& db, TKivIBTransaction& tr) {
    Wait();
    Write(batch, writeIndex, db, tr);
}

void TWalkWriter::CommitInBackground(TWalkBatch batch, bool writeIndex) {
    Wait();
    thread_ = std::thread([this, batch = std::move(batch), writeIndex] {
        try {
            if (!db_.Connected()) {
                db_.DatabaseName = target_.DatabaseName;
                db_.Params = target_.DatabaseParams;
                // Kept open for the next walk of this process, as the walk's own.
                db_.ReuseAttachment = true;
                OpenOneAtATime(db_);
            }
            Write(batch, writeIndex, db_, tr_);
        } catch (...) {
            error_ = std::current_exception();
        }
    });
}

void TWalkWriter::Write(const TWalkBatch& w, bool writeIndex, TKivIBDatabase& db, TKivIBTransaction& tr) {
    RunOnLocalTransaction(*target_.LocalDbLock, db, tr, [&](TWkIBSQL& sql) {
        // Under the local-database lock: a reset that has not begun yet
        // deletes what this commits only after it. What was worked out
        // before a reset that began since is left out: its files and folders
        // are read again.
        const uint64_t generation = FolderClaims::ResetGeneration();
        auto current = [&](uint64_t g) { return g % 2 == 0 && g == generation; };
        std::vector<std::pair<std::string, std::string>> rows;
        for (const TWalkBatch::TSettled& f : w.Files)
            if (current(f.Generation)) rows.emplace_back(f.Key, f.Note);
        // The FILES rows go first: a read time is never committed without
        // the rows that let the folder count as read.
        std::vector<const TWalkBatch::TReadTime*> times;
        for (const TWalkBatch::TReadTime& t : w.ReadTimes)
            if (current(t.Generation)) times.push_back(&t);
        if (!rows.empty()) TdmCustomExportData::InsertFilesRows(sql, target_.Kind, rows);
        WriteReadTimes(db, tr, times);
        if (writeIndex) WriteIndex(db, tr, target_.Root, target_.Instance, w.Index);
        tr.Commit();
    });
}
