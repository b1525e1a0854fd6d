#pragma once
// The session globals a data module can share with its data sets: user,
// module and a working date whose caption suffix windows can show.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KivDate.h"
#include "KivText.h"

class TWkSQLGlobals;
class TWkDataSet;

// The working date. Setting any part notifies the owner's windows.
class TDataAtual {
public:
    explicit TDataAtual(TWkSQLGlobals* owner);
    virtual ~TDataAtual() = default;

    uint16_t Dia() const;
    uint16_t Mes() const;
    uint16_t Ano() const;
    TDateTime Data() const { return data_; }
    const std::string& Mascara() const { return mascara_; }
    // A part that makes no valid date leaves Data unchanged, without an error.
    void SetDia(uint16_t v);
    void SetMes(uint16_t v);
    void SetAno(uint16_t v);
    void SetData(TDateTime v);
    void SetMascara(std::string v) { mascara_ = v.size() > 255 ? v.substr(0, 255) : std::move(v); }

    // Rebuilds the owner's caption suffix and tells the windows (message 1125).
    void NotifyDateChanged();

private:
    void SetParts(int y, int m, int d);
    TWkSQLGlobals* owner_;
    TDateTime data_;
    std::string mascara_ = "dd/mm/yyyy";
};

class TWkSQLGlobals {
public:
    TWkSQLGlobals();
    ~TWkSQLGlobals();
    TWkSQLGlobals(const TWkSQLGlobals&) = delete;
    TWkSQLGlobals& operator=(const TWkSQLGlobals&) = delete;

    TDataAtual& DataAtual() { return *dataAtual_; }
    std::string FirstName, LastName, Usuario, Modulo;
    bool IsSupervisor = false;
    int UsuarioID = 0;
    int ModuloID = 0;

    int DataSetCount() const { return static_cast<int>(dataSets_.size()); }
    TWkDataSet* DataSets(int i) const { return dataSets_.at(static_cast<size_t>(i)); }
    void RegisterDataSet(TWkDataSet* ds);
    void UnregisterDataSet(TWkDataSet* ds);

    // " - (" + date formatted with Mascara + ")", or empty.
    const std::string& CaptionSuffix() const { return captionSuffix_; }

    // The GUI installs this: it posts message 1125 (wParam 0, lParam 0) to
    // every open window whose Tag is not 1. Nothing happens without it.
    static std::function<void()>& DateChangedBroadcast();

private:
    friend class TDataAtual;
    std::unique_ptr<TDataAtual> dataAtual_;
    std::vector<TWkDataSet*> dataSets_;
    std::string captionSuffix_;
    std::vector<std::unique_ptr<struct TWkOwnedObject>> objects_;   // owned, unused
    TStringList strings_;                                           // unused
};

constexpr unsigned WM_WK_DATECHANGED = 1125;
