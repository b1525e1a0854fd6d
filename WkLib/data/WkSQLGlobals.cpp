/*
 * Keeps the session's working date and the list of data sets that share these globals.
 * TWkSQLGlobals owns one TDataAtual. Every change to that date rebuilds the owner's caption
 * suffix, then calls the process-wide broadcast hook. Data sets add and remove themselves through
 * RegisterDataSet and UnregisterDataSet; when the globals are destroyed, they detach every data
 * set still listed.
 */
#include "WkSQLGlobals.h"

#include <algorithm>

#include "WkDataSet.h"

struct TWkOwnedObject { virtual ~TWkOwnedObject() = default; };

TDataAtual::TDataAtual(TWkSQLGlobals* owner) : owner_(owner), data_(Date()) {}

namespace {
// Day, month or year of a date; 0 when the value is no date.
uint16_t DatePart(TDateTime v, int which) {
    // Any std::exception thrown while decoding gives 0 for every part, so the setters below
    // rebuild from zeros.
    try {
        int y = 0, m = 0, d = 0;
        DecodeDate(v, y, m, d);
        return static_cast<uint16_t>(which == 0 ? d : (which == 1 ? m : y));
    } catch (const std::exception&) {
        return 0;
    }
}
}  // namespace

uint16_t TDataAtual::Dia() const { return DatePart(data_, 0); }
uint16_t TDataAtual::Mes() const { return DatePart(data_, 1); }
uint16_t TDataAtual::Ano() const { return DatePart(data_, 2); }

void TDataAtual::SetParts(int y, int m, int d) {
    TDateTime v;
    // When the parts make no valid date, for example SetMes(2) while Dia is 31, data_ keeps its
    // old value, but the notification still runs.
    if (TryEncodeDate(y, m, d, v)) data_ = v;
    NotifyDateChanged();
}

void TDataAtual::SetDia(uint16_t v) { SetParts(Ano(), Mes(), v); }
void TDataAtual::SetMes(uint16_t v) { SetParts(Ano(), v, Dia()); }
void TDataAtual::SetAno(uint16_t v) { SetParts(v, Mes(), Dia()); }

void TDataAtual::SetData(TDateTime v) {
    data_ = v;
    NotifyDateChanged();
}

void TDataAtual::NotifyDateChanged() {
    // dataAtual_ is still empty while TWkSQLGlobals is being constructed, so the caption suffix is
    // only rebuilt once the owner is complete.
    if (owner_ && owner_->dataAtual_) {
        owner_->captionSuffix_.clear();
        // A zero or negative date leaves the suffix empty, as does a format that throws, because
        // the suffix was cleared first.
        if (data_ > 0) {
            try {
                owner_->captionSuffix_ = " - (" + FormatDateTime(mascara_, data_) + ")";
            } catch (const std::exception&) {
            }
        }
    }
    // The broadcast runs even when there is no owner.
    if (auto& broadcast = TWkSQLGlobals::DateChangedBroadcast()) broadcast();
}

TWkSQLGlobals::TWkSQLGlobals() : dataAtual_(std::make_unique<TDataAtual>(this)) {}

TWkSQLGlobals::~TWkSQLGlobals() {
    // The loop works on a copy because SetSQLGlobals(nullptr) removes the data set from dataSets_
    // while the loop is running.
    for (auto* ds : std::vector<TWkDataSet*>(dataSets_)) ds->SetSQLGlobals(nullptr);
}

void TWkSQLGlobals::RegisterDataSet(TWkDataSet* ds) {
    if (ds && std::find(dataSets_.begin(), dataSets_.end(), ds) == dataSets_.end()) dataSets_.push_back(ds);
}

void TWkSQLGlobals::UnregisterDataSet(TWkDataSet* ds) {
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), ds), dataSets_.end());
}

std::function<void()>& TWkSQLGlobals::DateChangedBroadcast() {
    // A single function-local hook is shared by all instances; it stays empty until the GUI
    // assigns it.
    static std::function<void()> broadcast;
    return broadcast;
}
