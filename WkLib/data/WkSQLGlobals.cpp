#include "WkSQLGlobals.h"

#include <algorithm>

#include "WkDataSet.h"

struct TWkOwnedObject { virtual ~TWkOwnedObject() = default; };

TDataAtual::TDataAtual(TWkSQLGlobals* owner) : owner_(owner), data_(Date()) {}

uint16_t TDataAtual::Dia() const { int y, m, d; DecodeDate(data_, y, m, d); return static_cast<uint16_t>(d); }
uint16_t TDataAtual::Mes() const { int y, m, d; DecodeDate(data_, y, m, d); return static_cast<uint16_t>(m); }
uint16_t TDataAtual::Ano() const { int y, m, d; DecodeDate(data_, y, m, d); return static_cast<uint16_t>(y); }

void TDataAtual::SetParts(int y, int m, int d) {
    TDateTime v;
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
    if (owner_ && owner_->dataAtual_) {
        owner_->captionSuffix_.clear();
        if (data_ > 0) {
            try {
                owner_->captionSuffix_ = " - (" + FormatDateTime(mascara_, data_) + ")";
            } catch (const std::exception&) {
            }
        }
    }
    if (auto& broadcast = TWkSQLGlobals::DateChangedBroadcast()) broadcast();
}

TWkSQLGlobals::TWkSQLGlobals() : dataAtual_(std::make_unique<TDataAtual>(this)) {}

TWkSQLGlobals::~TWkSQLGlobals() {
    for (auto* ds : std::vector<TWkDataSet*>(dataSets_)) ds->SetSQLGlobals(nullptr);
}

void TWkSQLGlobals::RegisterDataSet(TWkDataSet* ds) {
    if (ds && std::find(dataSets_.begin(), dataSets_.end(), ds) == dataSets_.end()) dataSets_.push_back(ds);
}

void TWkSQLGlobals::UnregisterDataSet(TWkDataSet* ds) {
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), ds), dataSets_.end());
}

std::function<void()>& TWkSQLGlobals::DateChangedBroadcast() {
    static std::function<void()> broadcast;
    return broadcast;
}
