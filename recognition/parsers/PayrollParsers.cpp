// Parse routines of the payroll and simplified-regime declarations and their
// receipts, the two COAF communications and the XML processing returns of
// the federal payroll and withholding systems: kinds 49 EFD-REINF (total
// contribution return), 51 RAIS, 52 SINTEGRA, 53 PGDAS, 54 SIMEI,
// 55 COAF (CRECI form), 56 COAF (CFC form), 57 eSocial batch return with
// totalizers and 67 REINF closing return. Each fills the taxpayer number, the
// period and the parameter list from the text the engine hands it (the page
// text, or the whole XML file read as text); nothing here raises.
#include <algorithm>

#include "KivText.h"
#include "KivUtils.h"
#include "engine/Reconhecimento.h"
#include "ground/FieldPrimitives.h"
#include "ground/OcrPatterns.h"
#include "parsers/DeclarationSteps.h"
#include "parsers/ParseRoutines.h"
#include "parsers/ParserHelpers.h"
#include "stamps/ReceiptStamps.h"

namespace {

const char* const StampDate = "[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{4}";
const char* const StampTime = "[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}";
const char* const StampTimeHm = "[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}";
// yyyy?mm?dd, as the XML returns write their processing dates.
const char* const IsoDate = "[0-9oO°l|]{4}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}";

using declhelp::Ocr;
using declhelp::Repaired;
using declhelp::DigitsOf;
using declhelp::Group;
using declhelp::ValueOf;

void Begin(TGuia& guia, uint8_t kind) {
    ClearGuia(guia);
    guia.TipoGuia = kind;
}

// 31 December of a year given as text; 0 when it is no year.
TDateTime YearEnd(const std::string& year) {
    TDateTime d = 0;
    return TryEncodeDate(ValueOf(year), 12, 31, d) ? d : 0;
}

// ddmmyyyy digits as the month's last day.
TDateTime MonthEndOfDdMmYyyy(const std::string& s) { return MonthEnd(ValueOf(Copy(s, 5, 4)), ValueOf(Copy(s, 3, 2))); }

// The head office's CNPJ of a number given as root (or root and branch): its
// first twelve characters with both check digits computed.
std::string HeadOfficeCnpj(const std::string& number) {
    std::string rebuilt;
    CheckCNPJ(number, rebuilt);
    return rebuilt;
}

// The delivery stamp of a yyyy?mm?dd date and a time, appended to the items
// already in params; a date or time that does not exist adds nothing.
void AppendIsoStamp(std::string& params, const std::string& dateText, const std::string& timeText,
                    TDateTime periodo) {
    const TStampDate date{ValueOf(Copy(dateText, 1, 4)), ValueOf(Copy(dateText, 6, 2)), ValueOf(Copy(dateText, 9, 2))};
    params += DeliveryStamp(date, timeText, periodo);
}

// The processing date and time of an XML return: the pattern head (the
// element's tags) then a yyyy?mm?dd date in group dateGroup and a time four
// groups later.
void AppendXmlStamp(std::string& params, const std::string& text, const std::string& head, int dateGroup,
                    TDateTime periodo) {
    const std::string p = head + "(" + IsoDate + ")(.*?)(" + StampTime + ")";
    AppendIsoStamp(params, Repaired(Group(p, text, dateGroup)), Repaired(Group(p, text, dateGroup + 4)), periodo);
}

// "KEY=value;" of an element's text as written, made fit for the list.
std::string Item(const char* key, const std::string& value) { return std::string(key) + "=" + ParamValue(value) + ";"; }

// ---- kind 51 ----

std::string RaisDocument(const std::string& text) {
    std::string t = Group("(" + Ocr("CNPJ") + "|" + Ocr("CEI") + ")(.*?)$", text, 0);
    for (int n = 0; n <= 4; ++n) {
        const std::string cnpj = OnlyDigits(ExtractCnpj(t, n));
        if (!cnpj.empty()) return cnpj;
    }
    std::erase(t, ' ');
    std::string doc = OnlyDigits(ExtractCnpj(t, 0));
    if (!doc.empty()) return doc;
    // Only a CEI whose check digit holds is the taxpayer's.
    for (int n = 0; n <= 4; ++n) {
        const std::string d = OnlyDigits(ExtractCei(t, n));
        std::string r;
        if (d.size() == 12) CheckCEI(d, r);
        if (!d.empty() && d == r) return r;
    }
    return {};
}

std::string RaisStamp(const std::string& text, TDateTime periodo) {
    const std::string head =
        "(" + Ocr("Data da") + ")(.*?)(" + Ocr("recepcao") + ")(.*?)([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}"
        "([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{4})";
    std::string dateText = Repaired(Group(head, text, 5));
    std::string timeText =
        Repaired(Group(head + "(.*?)([0-9oO°l|]{2}([:;¦\\.]{1,2})[0-9oO°l|]{2}([:;¦\\.]{1,2})[0-9oO°l|]{2})", text, 9));
    if (dateText.empty()) {
        const TStampTexts t = FirstStampTexts(text);
        dateText = t.Date;
        timeText = t.Time;
    }

    const std::string sep = "([^a-zA-Z0-9]{1,2})";
    const std::string block = "[0-9oO°l|]{2,5}";
    std::string number = Repaired(Group("(" + Ocr("codigo") + ")(.*?)(" + Ocr("recibo") + ")(.*?)(" + block + sep +
                                            block + sep + block + sep + block + sep + block + sep + ")",
                                        text, 5));
    if (number.empty()) {
        const std::string four = "[a-zA-Z0-9oO°l|]{4}";
        std::string eight;
        for (int i = 0; i < 7; ++i) eight += four + sep;
        number = Repaired(Group("(" + Ocr("recebido") + ")(.*?)(" + Ocr("internet") + ")(.*?)(" + eight + four + sep + ")",
                                text, 5));
    }
    const TStampItems items = StampItems(Trim(number));
    if (!timeText.empty()) return DeliveryStamp(dateText, timeText, periodo, items);

    // A stamp without time: the date alone.
    const TStampDate d = StampDateOf(dateText);
    TDateTime day = 0;
    if (!TryEncodeDate(d.Year, d.Month, d.Day, day)) return {};
    std::string result;
    if (day > periodo) result = "DATA_BAIXA=" + FormatDateTime("dd/mm/yyyy", day) + ";";
    const std::string n = ParamValue(Repaired(items.Number));
    if (!n.empty()) result += "RECIBO=" + n;
    return result;
}

// ---- kind 52 ----

// The state named between the treasury labels and the transmission-protocol
// label, the first in table order. A name that is only the beginning of
// another matching name (MATO GROSSO of MATO GROSSO DO SUL, PARÁ of PARAÍBA
// and PARANÁ once accents are set aside) gives way to the longer one.
std::string SintegraState(const std::string& text) {
    auto found = [&text](int i) {
        const std::string p = "(" + Ocr("Secretaria") + ")(.*?)(" + Ocr("Fazenda") + ")(.*?)(" + Ocr(StateNames[i]) +
                              ")(.*?)(" + Ocr("Protocolo TED") + ")";
        return !Trim(Group(p, text, 5)).empty();
    };
    for (int i = 0; i < 27; ++i) {
        if (!found(i)) continue;
        int best = i;
        const std::string head = FoldAccents(StateNames[i]);
        for (int j = 0; j < 27; ++j) {
            const std::string name = FoldAccents(StateNames[j]);
            if (name.size() > FoldAccents(StateNames[best]).size() && name.starts_with(head) && found(j)) best = j;
        }
        return std::string("ESTADO=") + StateCodes[best];
    }
    return {};
}

// ---- kinds 53 and 54 ----

TDateTime PgdasPeriod(const std::string& text) {
    const std::string monthYear = "(([0-9oO°l|]{1,2})([^a-zA-Z0-9^]{1})([0-9oO°l|]{4}))";
    // A month written with one digit gains its leading zero.
    auto period = [](std::string s) {
        s = Trim(s);
        if (s.size() < 6) s.insert(0, 6 - s.size(), '0');
        return MonthEnd(ValueOf(Copy(s, 3, 4)), ValueOf(Copy(s, 1, 2)));
    };
    TDateTime p = period(DigitsOf(Group("(" + Ocr("APURAÇÃO") + ")(.*?)(\\s)" + monthYear + "(\\s)", text, 4)));
    if (p == 0) p = period(DigitsOf(Group("(\\s)" + monthYear + "(\\s)", text, 2)));
    return p;
}

// ---- kind 55 ----

std::string CoafCreciStamp(const std::string& text, TDateTime periodo) {
    const std::string head = "(" + Ocr("realizada") + "[\\s]{1,3}" + Ocr("no") + "[\\s]{1,3}" + Ocr("dia") + ")";
    const std::string p1 = head + "(.*?)(" + StampDate + ")(.*?)(" + StampTimeHm + ")";
    std::string dateText = Repaired(Group(p1, text, 3));
    std::string timeText = Repaired(Group(p1, text, 7));
    if (dateText.empty()) {
        const std::string p2 = std::string("(") + StampDate + ")(.*?)(" + StampTimeHm + ")";
        dateText = Repaired(Group(p2, text, 1, 1));
        timeText = Repaired(Group(p2, text, 5, 1));
    }
    const TStampDate d = StampDateOf(dateText);
    const TStampClock read = StampClockOf(timeText);
    TDateTime day = 0, clock = 0;
    if (!TryEncodeDate(d.Year, d.Month, d.Day, day) || !TryEncodeTime(read.Hour, read.Minute, 0, 0, clock)) return {};
    const TDateTime stamp = day + clock;
    if (stamp <= periodo) return {};
    return "DATA_BAIXA=" + FormatDateTime("dd/mm/yyyy", stamp) + ";HORA_BAIXA=" + FormatDateTime("hh:nn:ss", stamp) +
           ";";
}

// ---- kind 56 ----

// "Inclusão: 15 de julho de 2019", the month by its name.
std::string CoafCfcStamp(const std::string& text, TDateTime periodo) {
    std::string m = Group("(" + Ocr("Inclusão") + ":)(.*?)([0-9]{1,2})(\\s" + Ocr("de") + "\\s)(.*?)(\\s" + Ocr("de") +
                              "\\s)([0-9]{4})",
                          text, 0);
    if (m.empty()) return {};
    std::replace(m.begin(), m.end(), ' ', '\r');
    TStringList lines;
    lines.SetText(m);
    if (lines.Count() <= 5) return {};
    const std::string name = UpperCase(Copy(OcrSymbolsToLetters(lines[3], false), 1, 3));
    int month = 0;
    for (int n = 1; n <= 12 && month == 0; ++n)
        if (UpperCase(Copy(LongMonthNames[n], 1, 3)) == name) month = n;
    TDateTime day = 0;
    if (!TryEncodeDate(ValueOf(Repaired(lines[5])), month, ValueOf(Repaired(lines[1])), day)) return {};
    return day > periodo ? "DATA_BAIXA=" + FormatDateTime("dd/mm/yyyy", day) + ";" : std::string();
}

// ---- kinds 57 and 67 ----

struct TXmlReturnPatterns {
    const char* Document;   // group 4: the employer's or contributor's root
    const char* Period;     // group 4: yyyy-mm
    const char* Response;   // group 4 of each: response, processing date-time, receipt
    const char* Processed;
    const char* Receipt;
    const char* StampHead;  // the element and tag before the processing date (4 groups)
};

// The contributor of a REINF return from the digits of its number: nothing
// without digits (never a made-up CNPJ), an individual's CPF when they are
// eleven digits with valid check digits, otherwise a CNPJ with its check
// digits computed (a root gives its head office, branch 0001).
std::string ReinfContributor(const std::string& digits) {
    if (digits.empty()) return std::string();
    std::string cpf;
    if (digits.size() == 11 && CheckCPF(digits, cpf)) return digits;
    std::string d = digits + "000100";
    if (d.size() < 14) d.insert(0, 14 - d.size(), '0');
    return HeadOfficeCnpj(d);
}

void ParseXmlReturn(const TXmlReturnPatterns& p, const std::string& text, TGuia& guia) {
    // Only an eight-character root names the taxpayer: its head office.
    const std::string root = Group(p.Document, text, 4);
    if (root.size() == 8) guia.Documento = HeadOfficeCnpj(root + "000100");

    const std::string s = UpperCase(Group(p.Period, text, 4));
    guia.Periodo = MonthEnd(ValueOf(Copy(s, 1, 4)), ValueOf(Copy(s, 6, 2)));

    guia.Descricao = Item("RESPOSTA", Group(p.Response, text, 4)) + Item("DATAHORA", Group(p.Processed, text, 4)) +
                     Item("RECIBO", Group(p.Receipt, text, 4));
    AppendXmlStamp(guia.Descricao, text, p.StampHead, 5, guia.Periodo);
}

}  // namespace

// ---- the routines ----

void ParseEFD_REINF(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 49);
    guia.Documento = ReinfContributor(OnlyDigits(Group("(<nrInsc>)(.*?)(</nrInsc>)", text, 2)));

    const std::string s = Trim(OnlyDigits(Group("(<perApur>)(.*?)(</perApur>)", text, 2)));
    guia.Periodo = MonthEnd(ValueOf(Copy(s, 1, 4)), ValueOf(Copy(s, 5, 2)));

    const std::string event = ParamValue(Group("(<tpEv>)(.*?)(</tpEv>)", text, 2));
    if (!event.empty()) guia.Descricao = "EVENTO=" + event + ";";
    const std::string receipt = ParamValue(Group("(<nrRecArqBase>)(.*?)(</nrRecArqBase>)", text, 2));
    if (!receipt.empty()) guia.Descricao += "RECIBO=" + receipt + ";";
    const std::string processed = ParamValue(Group("(<dhProcess>)(.*?)(</dhProcess>)", text, 2));
    if (!processed.empty()) guia.Descricao += "SINCRONIZADO_EM=" + processed + ";";
    AppendXmlStamp(guia.Descricao, text, "(<dhProcess>)(.*?)", 3, guia.Periodo);
}

void ParseRAIS(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 51);
    guia.Documento = RaisDocument(text);
    guia.Periodo = YearEnd(Trim(DigitsOf(Group(Ocr("(ANO-BASE)") + "(.*?)([0-9oO°l|]{4})", text, 3))));
    guia.Descricao = RaisStamp(text, guia.Periodo);
}

void ParseSINTEGRA(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 52);
    guia.Documento = OnlyDigits(ExtractCnpj(text, 0));
    guia.Periodo = MonthEndOfDdMmYyyy(Trim(DigitsOf(Group("(" + Ocr("REFERÊNCIA") + ")(.*?)(" + DatePattern + ")", text, 3))));

    guia.Descricao = AnchoredStamp(text, "arquivo", "enviado", guia.Periodo);
    const std::string number = ParamValue(Trim(Repaired(Group(
        "(" + Ocr("protocolo ted") + ")(.*?)([a-zA-Z0-9]{5,9})(.*?)(" + Ocr("transmissão") + ")", text, 3))));
    if (!number.empty()) guia.Descricao += "RECIBO=" + number + ";";
    guia.Descricao += SintegraState(text);
}

void ParsePGDAS(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    Begin(guia, 53);
    guia.Documento = CheckedTaxpayer(DigitsOf(Group("(" + Ocr("CNPJ") + ")(.*?)(" + CnpjPattern + ")", text, 3)));
    guia.Periodo = PgdasPeriod(text);
    engine.ExtractTransmissionReceipt(text, guia.Descricao, guia.Periodo);
}

void ParseSIMEI(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    Begin(guia, 54);
    guia.Documento = CheckedTaxpayer(DigitsOf(Group(CnpjPattern, text, 0)));
    guia.Periodo = MonthEndOfDdMmYyyy(Trim(DigitsOf(
        Group("(" + Ocr("Periodo") + ")(.*?)" + DatePattern + "(.*?)(" + DatePattern + ")", text, 9))));
    engine.ExtractTransmissionReceipt(text, guia.Descricao, guia.Periodo);
}

void ParseCOAFCreci(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 55);
    guia.Documento = CheckedTaxpayer(DigitsOf(Group(CnpjPattern, text, 0)));
    const TDateTime yearEnd = YearEnd(Trim(DigitsOf(Group("(" + Ocr("Ano-Calenda") + ")(.*?)([0-9oO°l|]{4})", text, 3))));
    guia.Periodo = yearEnd == 0 ? 0 : LastDayOfMonth(yearEnd);
    guia.Descricao = CoafCreciStamp(text, guia.Periodo);
}

void ParseCOAFCFC(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 56);
    guia.Documento = CheckedTaxpayer(DigitsOf(Group(CnpjPattern, text, 0)));
    const TDateTime yearEnd = YearEnd(Trim(DigitsOf(Group("(" + Ocr("Exercicio") + ")(.*?)([0-9oO°l|]{4})", text, 3))));
    guia.Periodo = yearEnd == 0 ? 0 : LastDayOfMonth(yearEnd);
    guia.Descricao = CoafCfcStamp(text, guia.Periodo);
}

void ParseESocialRetornoTotalizadores(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 57);
    static const TXmlReturnPatterns patterns = {
        "(retornoProcessamentoLoteEventos)(.*?)(<nrInsc>)(.*?)(</nrInsc>)",
        "(<tot tipo=\"S5011\">)(.*?)(<perApur>)(.*?)(</perApur>)",
        "(<processamento>)(.*?)(<descResposta>)(.*?)(</descResposta>)",
        "(<processamento>)(.*?)(<dhProcessamento>)(.*?)(</dhProcessamento>)",
        "(<processamento>)(.*?)(<nrRecibo>)(.*?)(</nrRecibo>)",
        "(<processamento>)(.*?)(<dhProcessamento>)(.*?)",
    };
    ParseXmlReturn(patterns, text, guia);
}

void ParseESocialRetornoSerie4000(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 67);
    static const TXmlReturnPatterns patterns = {
        "(ideContri)(.*?)(<nrInsc>)(.*?)(</nrInsc>)",
        "(<ideEvento>)(.*?)(<perApur>)(.*?)(</perApur>)",
        "(<ideStatus>)(.*?)(<descRetorno>)(.*?)(</descRetorno>)",
        "(<infoRecEv>)(.*?)(<dhProcess>)(.*?)(</dhProcess>)",
        "(<infoRecEv>)(.*?)(<nrRecArqBase>)(.*?)(</nrRecArqBase>)",
        "(<infoRecEv>)(.*?)(<dhProcess>)(.*?)",
    };
    ParseXmlReturn(patterns, text, guia);
}
