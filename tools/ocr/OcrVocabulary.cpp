#include "OcrVocabulary.h"

#include "OcrDoubtedDigits.h"
#include "OcrStrayMarks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace {

// The labels the recognition looks for, as printed in capitals; matched
// blind to case and accents.
const char16_t* const kLabels[] = {
    u"RECIBO", u"PROTOCOLO", u"INSCRIÇÃO", u"ESTADUAL", u"MUNICIPAL", u"MUNICÍPIO",
    u"PERÍODO", u"REFERÊNCIA", u"COMPETÊNCIA", u"VENCIMENTO", u"ENTREGA", u"DECLARAÇÃO", u"NÚMERO",
    u"DATA", u"VALOR", u"TOTAL", u"EXERCÍCIO", u"ANO-CALENDÁRIO", u"TRANSMISSÃO", u"CONTRIBUINTE",
    u"RECEPTOR", u"SERPRO", u"BRASÍLIA", u"CHANCELA", u"AUTENTICAÇÃO", u"CÓDIGO", u"TOMADOR",
    u"JANEIRO", u"FEVEREIRO", u"MARÇO", u"ABRIL", u"MAIO", u"JUNHO", u"JULHO", u"AGOSTO", u"SETEMBRO",
    u"OUTUBRO", u"NOVEMBRO", u"DEZEMBRO", u"JAN", u"FEV", u"MAR", u"ABR", u"MAI", u"JUN", u"JUL", u"AGO",
    u"SET", u"OUT", u"NOV", u"DEZ",
    // the words that tell the kinds apart and the fields' labels
    u"CHAVE", u"CONTROLE", u"CERTIFICADO", u"REMESSA", u"COMPROVANTE", u"RECEBIMENTO", u"EMISSÃO",
    u"EXTRAÇÃO", u"MOVIMENTAÇÃO", u"DOCUMENTOS", u"PREFEITURA", u"SECRETARIA", u"FAZENDA", u"ESCRITURAÇÃO",
    u"IDENTIFICAÇÃO", u"DECLARANTE", u"OBSERVAÇÕES", u"ENCERRAMENTO", u"DETALHAMENTO",
    u"UNIPROFISSIONAIS", u"SOCIEDADES", u"ELETRÔNICA", u"IMOBILIÁRIAS", u"ATIVIDADES", u"CONTRIBUIÇÕES",
    u"SOCIOECONÔMICAS", u"RECOLHIMENTO", u"ARRECADAÇÃO", u"APURAÇÃO", u"SITUAÇÃO", u"DEFINITIVO",
    u"RETIFICADORA", u"ECONÔMICO", u"ENCERRADA",
};

// The labels of several words the recognition looks for as one phrase,
// with no more than a blank between its words.
const char16_t* const kLabelPhrases[] = {
    u"NÚMERO DA DECLARAÇÃO", u"NÚMERO DE RECIBO", u"NÚMERO DO RECIBO", u"PERÍODO DA DIEF",
    u"DATA DA TRANSMISSÃO", u"DE TRANSMISSÃO", u"INSCRIÇÃO ESTADUAL", u"INSCRIÇÃO MUNICIPAL",
    u"ANO DE COMPETÊNCIA", u"DATA DE EMISSÃO", u"DATA DE GERAÇÃO", u"PROTOCOLO TED", u"DADOS DO CONTRIBUINTE",
    u"ANO BASE",
};

// The names the documents print in capitals: the declarations' and the
// offices'. Being no words of the language, a name of four letters or more
// read in capitals may have a letter the engine was in doubt about read as
// the name's.
const char16_t* const kNames[] = {
    u"CNPJ", u"CPF", u"CNPJ/CPF",
    u"DCTF", u"DCTFWEB", u"DIRF", u"DEFIS", u"DIMOB", u"DMED", u"ECD", u"ECF", u"EFD", u"DIRBI", u"DESTDA",
    u"DECLAN", u"DIPAM", u"DAPI", u"DAPISEF", u"SIARE", u"VAF", u"SEFIP", u"GFIP", u"PGDAS", u"RAIS", u"DMA",
    u"DAME", u"DMD", u"GIAM", u"DIEF", u"SMFA", u"SUREM", u"DFAT", u"SEFAZ", u"SINTEGRA", u"ESOCIAL",
    u"REINF", u"SPED", u"SIMEI", u"FGTS", u"IE",
};

enum class TCheck { None, Date, Time, MonthYear };

struct TShape {
    const char16_t* Form;   // 'd' a digit, anything else itself
    TCheck Check;
    bool Receipt = false;   // a receipt number: its separators are part of its value
};

const TShape kShapes[] = {
    {u"dd.ddd.ddd/dddd-dd", TCheck::None},   // CNPJ
    {u"ddd.ddd.ddd-dd", TCheck::None},       // CPF
    {u"dd.dd.dd.dd.dd-dd", TCheck::None, true},    // federal receipt number
    {u"dd.dd.ddddd.ddddddd-d", TCheck::None, true},                 // receipt number of the yearly simplified return
    {u"dddddddd.dddd.dddddd.d.dddddddd-dd", TCheck::None, true},    // receipt number of the benefits return
    {u"ddd.ddd.ddd.ddd-d", TCheck::None, true},    // receipt number of the added-value return
    {u"dddddddd-d-dddddd", TCheck::None, true},    // control number of the substitution-tax GIA (Paraná)
    {u"ddd.ddd.ddd.ddd", TCheck::None},      // state registration (São Paulo)
    {u"ddd.dddddd.dd-dd", TCheck::None},     // state registration (Minas Gerais)
    {u"dd.ddd.ddd-d", TCheck::None},         // state registration (Santa Catarina, Pará, Amazonas)
    {u"dd.ddd.ddd", TCheck::None},           // state registration (Rio de Janeiro)
    {u"dd/dd/dddd", TCheck::Date},
    {u"dd/dddd", TCheck::MonthYear},
    {u"dd:dd:dd", TCheck::Time},
    {u"dd:dd", TCheck::Time},
};

// The marks the shapes separate their digits with, and those the engine
// reads for them.
bool IsSeparatorMark(char16_t c) {
    return c == u'.' || c == u',' || c == u':' || c == u';' || c == u'-' || c == u'/';
}

// Capital with its accent, for the Latin-1 letters.
char16_t Capital(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
    return c;
}

// Capital without accent, for the Latin-1 letters.
char16_t Folded(char16_t c) {
    c = Capital(c);
    if (c >= 0xC0 && c <= 0xC5) return u'A';
    if (c == 0xC7) return u'C';
    if (c >= 0xC8 && c <= 0xCB) return u'E';
    if (c >= 0xCC && c <= 0xCF) return u'I';
    if (c == 0xD1) return u'N';
    if ((c >= 0xD2 && c <= 0xD6) || c == 0xD8) return u'O';
    if (c >= 0xD9 && c <= 0xDC) return u'U';
    return c;
}

// The text with each character folded.
std::u16string FoldedText(const std::u16string& s) {
    std::u16string out;
    for (char16_t c : s) out += Folded(c);
    return out;
}

// The symbol's reading as one character, or 0 when it is more or less.
char16_t One(const std::u16string& s) { return s.size() == 1 ? s[0] : 0; }

struct TRead {
    std::u16string Text;
    int Changes = 0;
    float Penalty = 0;   // sum of the engine's doubt in the alternatives taken
};

// Reads symbols s[o..o+form.size()) as form: a symbol whose reading fits
// stays, else its best-scoring alternative that fits is taken (one change).
// false when some symbol offers nothing that fits.
template <class Fits>
bool ReadAs(const std::vector<const TOcrSymbol*>& s, size_t o, const std::u16string& form, Fits fits, TRead& r) {
    r = TRead();
    for (size_t i = 0; i < form.size(); ++i) {
        const TOcrSymbol& sym = *s[o + i];
        const char16_t best = One(sym.Best);
        if (best && fits(form[i], best)) {
            r.Text += best;
            continue;
        }
        const TOcrChoice* pick = nullptr;
        for (const TOcrChoice& c : sym.Alternatives) {
            const char16_t a = One(c.Text);
            if (a && fits(form[i], a) && (!pick || c.Score > pick->Score)) pick = &c;
        }
        if (!pick) return false;
        r.Text += pick->Text;
        ++r.Changes;
        r.Penalty += 100 - pick->Score;
    }
    return true;
}

int Number(const std::u16string& s, size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n && i < s.size(); ++i) v = v * 10 + (s[i] - u'0');
    return v;
}

bool Exists(const std::u16string& t, TCheck check) {
    switch (check) {
    case TCheck::Date: {
        const int day = Number(t, 0, 2), month = Number(t, 3, 2);
        return day >= 1 && day <= 31 && month >= 1 && month <= 12;
    }
    case TCheck::MonthYear: {
        const int month = Number(t, 0, 2);
        return month >= 1 && month <= 12;
    }
    case TCheck::Time:
        return Number(t, 0, 2) < 24 && Number(t, 3, 2) < 60 && (t.size() < 8 || Number(t, 6, 2) < 60);
    case TCheck::None:
        break;
    }
    return true;
}

bool ShapeFits(char16_t want, char16_t have) { return want == u'd' ? IsDigit(have) : want == have; }

std::u16string BestText(const TOcrWord& w) {
    std::u16string t;
    for (const TOcrSymbol& s : w.Symbols) t += s.Best;
    return t;
}

// Every symbol reads as one character, so readings map onto symbols.
bool Simple(const TOcrWord& w) {
    if (w.Symbols.empty()) return false;
    for (const TOcrSymbol& s : w.Symbols)
        if (!One(s.Best)) return false;
    return true;
}

// A shape read over words first..first+count-1.
struct TShapeRead {
    size_t Count = 0, Offset = 0, Length = 0;
    TRead Read;
};

bool Better(const TShapeRead& a, const TShapeRead& b) {
    if (a.Length != b.Length) return a.Length > b.Length;
    if (a.Read.Changes != b.Read.Changes) return a.Read.Changes < b.Read.Changes;
    return a.Read.Penalty < b.Read.Penalty;
}

// The most words one shape is read over: the engine may split a number
// after each of its separators ("12." "34." "56." "78." "90-12"), and the
// longest shape has five.
constexpr size_t kMostWordsOfAShape = 6;

// The best shape over the words first.. (one to kMostWordsOfAShape of them,
// the later ones only across narrow gaps), or Length 0.
TShapeRead BestShape(const std::vector<TOcrWord>& words, size_t first, double xHeight) {
    TShapeRead best;
    std::vector<const TOcrSymbol*> s;
    std::vector<size_t> wideJoins;   // where a later word starts after a wider gap
    for (size_t count = 1; count <= kMostWordsOfAShape && first + count <= words.size(); ++count) {
        const TOcrWord& last = words[first + count - 1];
        if (!Simple(last)) break;
        const int gap = count > 1 ? last.Left - words[first + count - 2].Right : 0;
        if (gap >= xHeight * 0.4) break;
        // Where a wider gap must stand beside a separator.
        if (gap >= xHeight * 0.25) wideJoins.push_back(s.size());
        for (const TOcrSymbol& sym : last.Symbols) s.push_back(&sym);
        const size_t firstLength = words[first].Symbols.size(), lastLength = last.Symbols.size();
        for (const TShape& shape : kShapes) {
            const std::u16string form = shape.Form;
            const size_t m = form.size();
            if (m > s.size()) continue;
            for (size_t o = 0; o + m <= s.size(); ++o) {
                // The shape starts in the first word and ends in the last.
                if (o >= firstLength || o + m <= s.size() - lastLength) continue;
                bool clean = true;
                for (size_t k = 0; k < s.size() && clean; ++k)
                    if ((k < o || k >= o + m) && IsLetterOrDigit(One(s[k]->Best))) clean = false;
                // A wider gap is a split only beside a separator of the
                // shape: two runs of digits that far apart are two numbers.
                for (size_t j : wideJoins)
                    if (form[j - 1 - o] == u'd' && form[j - o] == u'd') clean = false;
                if (!clean) continue;
                size_t digits = 0, digitsRead = 0;
                for (size_t k = 0; k < m; ++k) {
                    if (form[k] != u'd') continue;
                    ++digits;
                    digitsRead += IsDigit(One(s[o + k]->Best));
                }
                if (2 * digitsRead < digits) continue;
                TShapeRead r;
                r.Count = count;
                r.Offset = o;
                r.Length = m;
                if (!ReadAs(s, o, form, ShapeFits, r.Read)) continue;
                if (r.Read.Changes > static_cast<int>(m / 4 > 1 ? m / 4 : 1) || !Exists(r.Read.Text, shape.Check))
                    continue;
                if (best.Length == 0 || Better(r, best)) best = r;
            }
        }
    }
    return best;
}

// The engine's score for reading the symbol as c.
float ScoreOf(const TOcrSymbol& s, char16_t c) {
    float score = 0;
    for (const TOcrChoice& a : s.Alternatives)
        if (One(a.Text) == c && a.Score > score) score = a.Score;
    return score;
}

// An alternative scored this high means the engine was in doubt about the
// glyph (where it was sure, it scores its alternatives near 0).
const float kDoubt = 30;

}  // namespace

bool SpeckReadAsDigit(const TOcrSymbol& s) {
    const char16_t digit = One(s.Best);
    if (!IsDigit(digit)) return false;
    const float score = ScoreOf(s, digit);
    if (score <= 0 || score >= kFaintDigit) return false;
    for (const TOcrChoice& a : s.Alternatives) {
        const char16_t c = One(a.Text);
        if (c && SpeckLikeMark(c) && a.Score >= kSpeckMark && a.Score + kSpeckMarkBelow >= score) return true;
    }
    return false;
}

namespace {

bool LabelFits(char16_t want, char16_t have) { return Folded(want) == Folded(have); }

// The fewest letters of a name read with one small letter among capitals
// that is written in capitals with no colon after it.
constexpr size_t kShortestCapitalsName = 4;

// The label or name read over symbols s[from..from+n), the fewest changes
// first, or Found false. A letter read as another letter is taken where the
// engine was in doubt (kDoubt) in a label of five letters or more or a name
// of four or more read in capitals (of any length when a colon follows it,
// as a field's label: "TE:" for "IE:"): a word a letter away from a label
// may be a word of its own ("ABRIR" is no "ABRIL"). In a label of eight letters or
// more, one letter the engine offered the label's letter for at all is taken
// as well ("CONTROLI" for "CONTROLE"): no word of the language stands a
// letter away from one of them.
struct TLabelRead {
    TRead Read;
    bool Found = false;
    bool Name = false;   // one of kNames
};

TLabelRead ReadLabelOver(const std::vector<const TOcrSymbol*>& s, size_t from, size_t n, bool colonAfter) {
    bool capitals = true;
    for (size_t k = from; k < from + n; ++k) capitals = capitals && IsCapital(One(s[k]->Best));
    TLabelRead pick;
    auto consider = [&](const char16_t* label, bool name) {
        const std::u16string form = label;
        if (form.size() != n) return;
        TRead r;
        if (!ReadAs(s, from, form, LabelFits, r)) return;
        if (r.Changes > (n <= 4 ? 1 : 2)) return;
        const bool doubtful = n >= 5 || (name && capitals && (n >= 4 || colonAfter));
        int weak = 0;
        for (size_t k = 0; k < n; ++k) {
            const TOcrSymbol& sym = *s[from + k];
            if (r.Text[k] == One(sym.Best) || !IsLetter(One(sym.Best))) continue;
            if (doubtful && ScoreOf(sym, r.Text[k]) >= kDoubt) continue;
            if (n >= 8 && weak++ == 0) continue;
            return;
        }
        if (!pick.Found || r.Changes < pick.Read.Changes ||
            (r.Changes == pick.Read.Changes && r.Penalty < pick.Read.Penalty)) {
            pick.Read = r;
            pick.Found = true;
            pick.Name = name;
        }
    };
    for (const char16_t* label : kLabels) consider(label, false);
    for (const char16_t* name : kNames) consider(name, true);
    return pick;
}

// The quotes and brackets before a label, the stops after it, and the
// closing quotes.
bool LeadingMark(char16_t c) { return c == u'"' || c == u'\'' || c == u'(' || c == u'[' || c == 0x201C; }
bool TrailingMark(char16_t c) { return c == u':' || c == u'.' || c == u',' || c == u';'; }
bool IsQuoteMark(char16_t c) { return c == u'"' || c == u'\'' || (c >= 0x2018 && c <= 0x201D); }
bool ClosingQuote(char16_t c) { return c == u'"' || c == u'\'' || c == 0x201D || c == 0x2019; }

// Where one glyph of the letters s[from..from+n) was read as two letters,
// the two read once make a label or a name as they stand: two neighbouring
// capitals, each offering the other's reading at kDoubt or more, together
// no wider than 1.25 of the letters' usual width ("DHMED", a narrow "H"
// offering "M" beside an "M" offering "H", over one printed "M", reads
// "DMED"). The more confident of the two stays. Printed letters stand side
// by side, each in its own room: two of them neither fit in the room of one
// nor offer each other's reading. The place of the reading left out, or
// kNoLetter.
constexpr size_t kNoLetter = static_cast<size_t>(-1);

size_t OneLetterReadAsTwo(const std::vector<const TOcrSymbol*>& s, size_t from, size_t n, bool colonAfter) {
    if (n < 4) return kNoLetter;
    std::vector<int> widths;
    for (size_t k = from; k < from + n; ++k)
        if (IsLetter(One(s[k]->Best))) widths.push_back(s[k]->Right - s[k]->Left);
    if (widths.size() < 3) return kNoLetter;
    const int usual = MedianOf(widths);
    for (size_t k = from; k + 1 < from + n; ++k) {
        const TOcrSymbol &a = *s[k], &b = *s[k + 1];
        const char16_t ca = One(a.Best), cb = One(b.Best);
        if (!IsCapital(ca) || !IsCapital(cb) || ca == cb) continue;
        if (ScoreOf(a, cb) < kDoubt || ScoreOf(b, ca) < kDoubt) continue;
        if (4 * (std::max(a.Right, b.Right) - std::min(a.Left, b.Left)) > 5 * usual) continue;
        const size_t left = b.Confidence > a.Confidence ? k : k + 1;
        std::vector<const TOcrSymbol*> once = s;
        once.erase(once.begin() + static_cast<std::ptrdiff_t>(left));
        const TLabelRead pick = ReadLabelOver(once, from, n - 1, colonAfter);
        if (pick.Found && pick.Read.Changes == 0) return left;
    }
    return kNoLetter;
}

// Where one glyph of the letters s[from..from+n) was read as two letters,
// the one part of it read as a letter of its own (the stem of a blurred "b"
// read "l" beside the "b"), leaving that reading out makes a label or a name
// as it stands: two neighbouring letters read differently, the box of one
// lying within that of the other (to a pixel: the engine's boxes of one
// glyph's parts may differ by one), each offering the other's reading at
// kDoubt or more ("DCTFWelb", an "l" offering "b" within a "b" offering
// "l", reads "DCTFWeb"). The letter whose box holds the other stays: it
// covers the whole glyph. Printed letters stand side by side; where a
// blurred scan lets two boxes reach into each other ("e" and "c" offering
// each other) the word still has to read as a label or name with no letter
// changed. The place of the reading left out, or kNoLetter.
size_t LetterReadWithinAnother(const std::vector<const TOcrSymbol*>& s, size_t from, size_t n, bool colonAfter) {
    if (n < 4) return kNoLetter;
    auto within = [](const TOcrSymbol& inner, const TOcrSymbol& outer) {
        return inner.Right - inner.Left < outer.Right - outer.Left && inner.Left >= outer.Left - 1 &&
               inner.Right <= outer.Right + 1;
    };
    for (size_t k = from; k + 1 < from + n; ++k) {
        const TOcrSymbol &a = *s[k], &b = *s[k + 1];
        const char16_t ca = One(a.Best), cb = One(b.Best);
        if (!IsLetter(ca) || !IsLetter(cb) || ca == cb) continue;
        if (ScoreOf(a, cb) < kDoubt || ScoreOf(b, ca) < kDoubt) continue;
        size_t left = kNoLetter;
        if (within(a, b)) left = k;
        else if (within(b, a)) left = k + 1;
        if (left == kNoLetter) continue;
        std::vector<const TOcrSymbol*> once = s;
        once.erase(once.begin() + static_cast<std::ptrdiff_t>(left));
        const TLabelRead pick = ReadLabelOver(once, from, n - 1, colonAfter);
        if (pick.Found && pick.Read.Changes == 0) return left;
    }
    return kNoLetter;
}

// The letters s[from..from+n) of a word printed as names joined by hyphens
// ("DECLAN-IPM"), each run of letters between the hyphens read as a label
// or a name of its own (ReadLabelOver), where the whole is none: a title's
// name is printed with its system's, and a pattern looks for each. The
// letters with every run so read written in read, and true where one of
// them changed; the hyphens stay.
//
//   "DECIAN-IPM", the I offering "L"      -> "DECLAN-IPM"
//   "DECIAN-IPM", no L offered            -> false
bool ReadHyphenedNames(const std::vector<const TOcrSymbol*>& s, size_t from, size_t n, std::u16string& read) {
    read.clear();
    bool changed = false;
    for (size_t k = from; k < from + n;) {
        if (One(s[k]->Best) == u'-') {
            read += u'-';
            ++k;
            continue;
        }
        size_t end = k;
        while (end < from + n && IsLetter(One(s[end]->Best))) ++end;
        if (end == k || (end < from + n && One(s[end]->Best) != u'-')) return false;
        const TLabelRead part = ReadLabelOver(s, k, end - k, false);
        for (size_t j = k; j < end; ++j) {
            const char16_t c = part.Found ? part.Read.Text[j - k] : One(s[j]->Best);
            changed = changed || c != One(s[j]->Best);
            read += c;
        }
        k = end;
    }
    return changed;
}

// The word read as a label, or false when it cannot be, or when it is one
// already and asLabelToo is false.
bool ReadAsLabel(const TOcrWord& w, std::u16string& text, bool asLabelToo = false) {
    if (!Simple(w)) return false;
    std::vector<const TOcrSymbol*> s;
    for (const TOcrSymbol& sym : w.Symbols) s.push_back(&sym);
    // The label proper, without the quotes, brackets and stops around it.
    size_t from = 0, to = s.size();
    while (from < to && LeadingMark(One(s[from]->Best))) ++from;
    // A closing quote the engine also took for a colon, after a label with no
    // quote before it, is the label's colon ("Chave\"" for "Chave:").
    const bool colon = from == 0 && to >= 2 && ClosingQuote(One(s[to - 1]->Best)) && ScoreOf(*s[to - 1], u':') >= kDoubt;
    if (colon) --to;
    const bool colonAfter = colon || (to > from && One(s[to - 1]->Best) == u':');
    while (to > from && TrailingMark(One(s[to - 1]->Best))) --to;
    const size_t n = to - from;
    const TLabelRead pick = ReadLabelOver(s, from, n, colonAfter);
    std::u16string parts;
    if (!pick.Found && std::any_of(s.begin() + static_cast<std::ptrdiff_t>(from),
                                   s.begin() + static_cast<std::ptrdiff_t>(from + n),
                                   [](const TOcrSymbol* c) { return One(c->Best) == u'-'; }) &&
        ReadHyphenedNames(s, from, n, parts)) {
        text = BestText(w);
        text.replace(from, n, parts);
        if (colon) text.back() = u':';
        return true;
    }
    if (!pick.Found) {
        // One glyph read as two letters, read once, may make it a label as read.
        size_t k = OneLetterReadAsTwo(s, from, n, colonAfter);
        if (k == kNoLetter) k = LetterReadWithinAnother(s, from, n, colonAfter);
        if (k == kNoLetter) return false;
        std::u16string merged;
        for (size_t j = 0; j < s.size(); ++j)
            if (j != k) merged += s[j]->Best;
        text = merged;
        if (colon) text.back() = u':';
        return true;
    }
    // A name the documents print in capitals, read with letters in the
    // other case: where a colon follows it (a field's label, "CNPj:" or
    // "Cnpj:") or one letter alone among capitals is small ("CNPj"), it is
    // written in capitals, as the patterns of the recognition look for it.
    std::u16string read = pick.Read.Text;
    if (pick.Name) {
        const auto small = std::count_if(read.begin(), read.end(), [](char16_t c) { return IsLetter(c) && !IsCapital(c); });
        if (small > 0 && (colonAfter || (small == 1 && n >= kShortestCapitalsName)))
            std::transform(read.begin(), read.end(), read.begin(), Capital);
    }
    if (read == pick.Read.Text && pick.Read.Changes == 0 && !colon && !asLabelToo) return false;
    text = BestText(w);
    text.replace(from, n, read);
    if (colon) text.back() = u':';
    return true;
}

// Two words the engine split inside a label, across a gap narrower than a
// quarter of the line's x-height, read as that label, the first joining the
// next ("PROTC" "COLO", the "C" offering "O", reads "PROTOCOLO"; "Retif"
// "icadora:" reads "Retificadora:"); false when together they are no label,
// or when either holds no letter.
bool ReadSplitLabel(const TOcrWord& a, const TOcrWord& b, double xHeight, std::u16string& text) {
    auto letters = [](const TOcrWord& w) {
        return std::any_of(w.Symbols.begin(), w.Symbols.end(), [](const TOcrSymbol& s) { return IsLetter(One(s.Best)); });
    };
    if (!Simple(a) || !Simple(b) || b.Left - a.Right >= xHeight * 0.25 || !letters(a) || !letters(b)) return false;
    TOcrWord joined = a;
    joined.Symbols.insert(joined.Symbols.end(), b.Symbols.begin(), b.Symbols.end());
    joined.Right = b.Right;
    return ReadAsLabel(joined, text, true);
}

bool Offers(const TOcrSymbol& s, char16_t c) {
    for (const TOcrChoice& a : s.Alternatives)
        if (One(a.Text) == c) return true;
    return false;
}

// The word with every glyph that was read as two digits read once: two
// neighbouring digits, each offering the other's reading, whose boxes touch
// or overlap and that together are no wider than one and a half of the
// word's usual digits. Boxes with a blank between them are two glyphs: a
// blurred 7-point "1234567" gave its "2" and a "3" boxed narrow beside it,
// 4 pixels apart, each offering the other at a score of 0, and read as one
// glyph the number was a well-formed "124567".
//
// A glyph read as digits and letters so (each symbol's box touching or
// overlapping the one before it, each offering the reading of the one
// before it and that one its reading, together no wider than one and a
// half of the word's usual digits) is written as one unread digit: a light
// print's "2" of a code read "2Z2", the Z inside the 2's box, the three
// offering 2 and Z at scores of 82 and more. Which of its readings it is,
// the engine did not tell.
TOcrWord OnceEachGlyph(const TOcrWord& w) {
    std::vector<int> widths;
    for (const TOcrSymbol& s : w.Symbols)
        if (IsDigit(One(s.Best))) widths.push_back(s.Right - s.Left);
    if (widths.size() < 3) return w;
    const int usual = MedianOf(widths);
    TOcrWord out = w;
    out.Symbols.clear();
    for (size_t k = 0; k < w.Symbols.size(); ++k) {
        const TOcrSymbol& s = w.Symbols[k];
        // The symbols from k on that read one glyph, digits and letters.
        size_t end = k + 1;
        int left = s.Left, right = s.Right;
        bool digit = IsDigit(One(s.Best)), letter = IsLetter(One(s.Best));
        while ((digit || letter) && end < w.Symbols.size()) {
            const TOcrSymbol& prev = w.Symbols[end - 1];
            const TOcrSymbol& next = w.Symbols[end];
            const char16_t a = One(prev.Best), b = One(next.Best);
            const int l = std::min(left, next.Left), r = std::max(right, next.Right);
            if (!(IsDigit(b) || IsLetter(b)) || a == b || next.Left > prev.Right || 2 * (r - l) > 3 * usual ||
                !Offers(prev, b) || !Offers(next, a))
                break;
            left = l;
            right = r;
            digit = digit || IsDigit(b);
            letter = letter || IsLetter(b);
            ++end;
        }
        if (digit && letter && end > k + 1) {
            TOcrSymbol unread;
            unread.Best = std::u16string(1, kUnreadDigit);
            unread.Confidence = s.Confidence;
            unread.Left = left;
            unread.Right = right;
            out.Symbols.push_back(unread);
            k = end - 1;
            continue;
        }
        if (!out.Symbols.empty()) {
            TOcrSymbol& prev = out.Symbols.back();
            const char16_t a = One(prev.Best), b = One(s.Best);
            const int together = std::max(prev.Right, s.Right) - std::min(prev.Left, s.Left);
            if (IsDigit(a) && IsDigit(b) && a != b && s.Left <= prev.Right && 2 * together <= 3 * usual &&
                Offers(prev, b) && Offers(s, a)) {
                if (s.Confidence > prev.Confidence) prev = s;
                continue;
            }
        }
        out.Symbols.push_back(s);
    }
    return out;
}

bool IsDash(char16_t c) { return c == u'-' || c == 0x2013 || c == 0x2014; }

bool IsShapeAt(const std::u16string& text, size_t from, size_t to);

// True when the run of digits and separators around the word's symbol k
// is one of the shapes with that symbol left out, and none with it.
bool ShapeOnlyWithout(const TOcrWord& w, size_t k) {
    std::u16string text;
    for (const TOcrSymbol& s : w.Symbols) text += One(s.Best) ? One(s.Best) : u' ';
    auto inRun = [&](size_t j) { return IsDigit(text[j]) || IsSeparatorMark(text[j]); };
    size_t from = k, to = k + 1;
    while (from > 0 && inRun(from - 1)) --from;
    while (to < text.size() && inRun(to)) ++to;
    while (from < k && !IsDigit(text[from])) ++from;
    while (to > k + 1 && !IsDigit(text[to - 1])) --to;
    std::u16string without = text.substr(from, to - from);
    without.erase(k - from, 1);
    return !IsShapeAt(text.substr(from, to - from), 0, to - from) && IsShapeAt(without, 0, without.size());
}

// The word with the glyphs the engine read twice read once:
//   - a colon or semicolon standing wholly within the letter before it is
//     part of that letter ("DE:" where the colon lies inside the "E"): a
//     printed colon stands beside its letter, never in it;
//   - the same letter in the other case standing wholly within the letter
//     before it, or holding it wholly within its own box, each offering the
//     other's reading, is that letter read twice ("DCTFwWeb", the "W" inside
//     the "w", or the "w" inside the "W"): the more confident reading
//     stays (other letters may lie in each other's boxes in a blurred scan,
//     "e" and "c" offering each other);
//   - a hyphen between two digits, three quarters of its width or more
//     lying within the box of one of them, is a stroke of that digit read
//     again where the run of digits and separators it stands in is one of
//     the vocabulary's shapes without it and none with it ("12.3-4.56.78.
//     90-12", the bar of the 4 read as a hyphen over its left part). The
//     engine's boxes of a light print's digits may take in a printed hyphen
//     beside them as well ("90-12"), which the shape keeps;
//   - a word of dashes over each other that is narrower than the line's
//     x-height is one hyphen ("-" and an em dash over one printed "-"): a
//     dash that narrow is no em dash in any face, and it is read "-" only
//     where the engine offered "-" for it; so is a lone em dash that narrow
//     where the engine was in doubt between it and "-" (kDoubt).
TOcrWord OnceEachMarkOrDash(const TOcrWord& w, double xHeight) {
    bool dashes = !w.Symbols.empty() && w.Right - w.Left < xHeight;
    for (size_t k = 0; k < w.Symbols.size() && dashes; ++k)
        dashes = IsDash(One(w.Symbols[k].Best)) && (k == 0 || w.Symbols[k].Left < w.Symbols[k - 1].Right);
    if (dashes && (w.Symbols.size() > 1 || One(w.Symbols[0].Best) == 0x2014)) {
        for (const TOcrSymbol& s : w.Symbols) {
            if (One(s.Best) != u'-' && (w.Symbols.size() > 1 ? !Offers(s, u'-') : ScoreOf(s, u'-') < kDoubt)) continue;
            TOcrWord out = w;
            out.Symbols = {s};
            out.Symbols[0].Best = u"-";
            out.Symbols[0].Left = w.Left;
            out.Symbols[0].Right = w.Right;
            return out;
        }
        return w;
    }
    TOcrWord out = w;
    out.Symbols.clear();
    for (size_t k = 0; k < w.Symbols.size(); ++k) {
        const TOcrSymbol& s = w.Symbols[k];
        const char16_t c = One(s.Best);
        if (c == u'-' && !out.Symbols.empty() && k + 1 < w.Symbols.size() && IsDigit(One(out.Symbols.back().Best)) &&
            IsDigit(One(w.Symbols[k + 1].Best))) {
            auto inside = [&](const TOcrSymbol& d) {
                const int overlap = std::min(s.Right, d.Right) - std::max(s.Left, d.Left);
                return s.Right > s.Left && 4 * overlap >= 3 * (s.Right - s.Left);
            };
            if ((inside(out.Symbols.back()) || inside(w.Symbols[k + 1])) && ShapeOnlyWithout(w, k)) continue;
        }
        if (!out.Symbols.empty()) {
            TOcrSymbol& prev = out.Symbols.back();
            const char16_t p = One(prev.Best);
            const bool within = IsLetter(p) && s.Left >= prev.Left && s.Right <= prev.Right;
            if (within && (c == u':' || c == u';')) continue;
            const bool holds = IsLetter(p) && prev.Left >= s.Left && prev.Right <= s.Right;
            if ((within || holds) && IsLetter(c) && c != p && Folded(c) == Folded(p) && Offers(prev, c) &&
                Offers(s, p)) {
                if (s.Confidence > prev.Confidence) prev = s;
                continue;
            }
        }
        out.Symbols.push_back(s);
    }
    return out;
}

// The other digit the engine saw where the symbol is read as c (see
// TOcrWordReading::Rivals), or 0.
char16_t RivalDigit(const TOcrSymbol& s, char16_t c) {
    if (!IsDigit(c)) return 0;
    const char16_t best = One(s.Best);
    if (IsDigit(best) && best != c) return best;
    char16_t rival = 0;
    float score = kDigitDoubt;
    for (const TOcrChoice& a : s.Alternatives) {
        const char16_t r = One(a.Text);
        if (IsDigit(r) && r != c && a.Score >= score) {
            rival = r;
            score = a.Score;
        }
    }
    return rival;
}

bool IsHexLetter(char16_t c) { return c >= u'a' && c <= u'f'; }

// A hexadecimal code, as receipts print their authentication: sixteen or
// more digits and small letters a to f, both kinds among them.
bool IsHexCode(const std::u16string& t) {
    return t.size() >= 16 && std::all_of(t.begin(), t.end(), [](char16_t c) { return IsDigit(c) || IsHexLetter(c); }) &&
           std::any_of(t.begin(), t.end(), IsDigit) && std::any_of(t.begin(), t.end(), IsHexLetter);
}

}  // namespace

bool IsHexCodeReadWithO(const std::u16string& t) {
    const auto isO = [](char16_t c) { return c == u'o' || c == u'O'; };
    if (std::none_of(t.begin(), t.end(), isO)) return false;
    std::u16string code = t;
    std::replace_if(code.begin(), code.end(), isO, u'0');
    return IsHexCode(code);
}

namespace {

// For a letter of a hexadecimal code read as c, the other character of the
// code the engine saw there at from (kDoubt) or more ("c" for an "e"), or 0.
char16_t RivalHexLetter(const TOcrSymbol& s, char16_t c, float from = kDoubt) {
    char16_t rival = 0;
    float score = from;
    for (const TOcrChoice& a : s.Alternatives) {
        const char16_t r = One(a.Text);
        if ((IsDigit(r) || IsHexLetter(r)) && r != c && a.Score >= score) {
            rival = r;
            score = a.Score;
        }
    }
    return rival;
}

// Where a run of digits of the word has room for a digit the engine did not
// read, an unread digit is written in its place: printed digits stand at
// one pitch (their advances are equal in the faces of forms), so two
// neighbouring digits whose centres stand 1.7 pitches or more apart have a
// digit between them. The pitch is the median of the word's distances from
// digit to neighbouring digit, of three at least; a word with two symbols
// over each other is left as it is. The unread digit's rival is
// kUnreadDigit: a gap is only a suspicion, which a further reading of the
// word may clear (SettleDoubtedDigits).
void MarkMissedDigits(const TOcrWord& w, TOcrWordReading& r) {
    std::vector<int> pitches;
    auto centre2 = [&](size_t k) { return w.Symbols[k].Left + w.Symbols[k].Right; };   // twice the centre
    auto digits = [&](size_t k) { return IsDigit(r.Text[k]) && IsDigit(r.Text[k + 1]); };
    for (size_t k = 0; k + 1 < r.Text.size(); ++k)
        if (digits(k)) pitches.push_back(centre2(k + 1) - centre2(k));
    if (pitches.size() < 3) return;
    const int pitch = MedianOf(pitches);
    if (pitch <= 0) return;
    // Symbols over each other (one glyph read twice) leave the places unsure.
    for (size_t k = 0; k + 1 < r.Text.size(); ++k)
        if (6 * (w.Symbols[k].Right - w.Symbols[k + 1].Left) > pitch) return;
    std::u16string text, rivals;
    for (size_t k = 0; k < r.Text.size(); ++k) {
        text += r.Text[k];
        rivals += r.Rivals[k];
        if (k + 1 < r.Text.size() && digits(k) && 10 * (centre2(k + 1) - centre2(k)) >= 17 * pitch) {
            text += kUnreadDigit;
            rivals += kUnreadDigit;
        }
    }
    r.Text = text;
    r.Rivals = rivals;
}

// True when text[from..to) is one of the shapes, standing apart from the
// digits around it.
bool IsShapeAt(const std::u16string& text, size_t from, size_t to) {
    if ((from > 0 && IsDigit(text[from - 1])) || (to < text.size() && IsDigit(text[to]))) return false;
    for (const TShape& shape : kShapes) {
        const std::u16string form = shape.Form;
        if (form.size() != to - from) continue;
        bool fits = true;
        for (size_t k = 0; k < form.size() && fits; ++k) fits = ShapeFits(form[k], text[from + k]);
        if (fits) return true;
    }
    return false;
}

// True when the separator mark at k, with three digits or more on each side
// ("123-4567890123", "123-45678.0324.123456"), stands where the page shows
// no room for one: the centres of the digits on both sides stand under 1.3
// times the word's pitch apart (the median distance from the centre of a
// digit to the next digit beside it, of three pairs at least, the mark's
// neighbours left out), the least room a printed separator leaves
// (RoomBefore), and no shape of the vocabulary holds the word's characters
// around it with that mark there. A slash stays as read: the documents
// print it between a month and a year, and a month of one digit before it
// ("3/2024") has been scanned with the two standing that close.
bool SeparatorWithoutRoom(const TOcrWord& w, const std::u16string& text, size_t k) {
    if (text.size() != w.Symbols.size() || k < 3 || k + 3 >= text.size() || !IsSeparatorMark(text[k]) ||
        text[k] == u'/')
        return false;
    for (size_t j = 0; j < text.size(); ++j)
        if (j != k && !IsDigit(text[j]) && !IsSeparatorMark(text[j])) return false;
    for (size_t j = 1; j <= 3; ++j)
        if (!IsDigit(text[k - j]) || !IsDigit(text[k + j])) return false;
    auto centre2 = [&](size_t j) { return w.Symbols[j].Left + w.Symbols[j].Right; };   // twice the centre
    std::vector<int> pitches;
    for (size_t j = 1; j < text.size(); ++j)
        if (j != k && j != k + 1 && IsDigit(text[j - 1]) && IsDigit(text[j]))
            pitches.push_back(centre2(j) - centre2(j - 1));
    if (pitches.size() < 3) return false;
    const int pitch2 = MedianOf(pitches);
    if (pitch2 <= 0 || 10 * (centre2(k + 1) - centre2(k - 1)) >= 13 * pitch2) return false;
    for (const TShape& shape : kShapes) {
        const std::u16string_view form = shape.Form;
        for (size_t from = k + 1 >= form.size() ? k + 1 - form.size() : 0; from <= k; ++from) {
            if (from + form.size() > text.size()) break;
            bool fits = true;
            for (size_t f = 0; f < form.size() && fits; ++f) fits = ShapeFits(form[f], text[from + f]);
            if (fits) return false;
        }
    }
    return true;
}

// The mark read at place k of the word written as the digit the engine
// offered for it, where it offered one alone (scored kDoubt or more, no
// other digit kDigitDoubt or more), with the mark as its rival, a doubted
// digit that further readings must give at its place; else as an unread
// digit with kUnreadDigit as its rival.
void DigitOrUnreadForMark(const TOcrWord& w, TOcrWordReading& r, size_t k) {
    char16_t offered = 0;
    int offers = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        const float score = ScoreOf(w.Symbols[k], d);
        if (score >= kDigitDoubt) ++offers;
        if (score >= kDoubt) offered = d;
    }
    const bool digit = offers == 1 && offered;
    r.Rivals[k] = digit ? r.Text[k] : kUnreadDigit;
    r.Text[k] = digit ? offered : kUnreadDigit;
}

// A mark that no number holds ("+", "'", "*", a bracket: anything but a
// letter, a digit or a separator of the shapes) read between two digits of
// a word, or between a digit and a separator of the number ("2024/+23456"),
// stands for a digit misread or for a speck inside the number
// ("12345678901234567890123+4" for "123456789012345678901234"), and is
// never written as read. So is a separator mark with three digits or more
// on each side where the page leaves it no room and no shape holds it there
// ("123-456789012345678901234", "123-45678.0324.123456",
// SeparatorWithoutRoom). So is a colon in a
// word of digits and that colon alone with three digits or more beside it
// ("123456:7890"): the documents print colons in times only, between two
// digits and two. A mark between
// two shapes ("10/04/2024'10:11:12") is a blank misread, and is written as
// one: the digits on both sides stay as read. Where the engine offered one
// digit for it (scored kDoubt or more, no other digit kDigitDoubt or more)
// that digit is written with the mark as its rival, a doubted digit that
// further readings must give at its place, else it is unread
// (SettleDoubtedDigits). Where it
// offered none, an unread digit is written with kUnreadDigit as its rival,
// as for a gap: a further reading that holds the word's digits without it
// takes it out, and one that gives the shape of a number with a separator
// there writes the separator (RestoreLostSeparators). The unread digit
// keeps the mark's symbol, so the word gives no glyphs to GlyphVotes.
void UnreadMarksInDigitRuns(const TOcrWord& w, TOcrWordReading& r) {
    const size_t digits = static_cast<size_t>(std::count_if(r.Text.begin(), r.Text.end(), IsDigit));
    for (size_t k = 1; k + 1 < r.Text.size(); ++k) {
        const char16_t c = r.Text[k];
        // Between two digits, or between a number's separator and a digit
        // ("2024/+23456", "2024+/23456"): no number holds a mark there.
        auto digitAt = [&](size_t j) { return j < r.Text.size() && IsDigit(r.Text[j]); };
        auto separatorAt = [&](size_t j) { return j < r.Text.size() && IsSeparatorMark(r.Text[j]); };
        const bool inRun = digitAt(k - 1) && digitAt(k + 1);
        const bool besideSeparator = (separatorAt(k - 1) && k >= 2 && digitAt(k - 2) && digitAt(k + 1)) ||
                                     (digitAt(k - 1) && separatorAt(k + 1) && digitAt(k + 2));
        if (!inRun && !besideSeparator) continue;
        if (c == u':') {
            if (!inRun) continue;
            size_t before = 0, after = 0;
            while (before < k && IsDigit(r.Text[k - 1 - before])) ++before;
            while (k + 1 + after < r.Text.size() && IsDigit(r.Text[k + 1 + after])) ++after;
            // A word of digits and this colon alone, a run of three or more beside it.
            if (before + after != digits || before + after + 1 != r.Text.size() || std::max(before, after) < 3)
                continue;
        } else if (IsSeparatorMark(c) && inRun && SeparatorWithoutRoom(w, r.Text, k)) {
            // A speck or a glyph's stroke read as a separator: no number
            // has one there, and the page leaves it no room.
        } else if (IsLetterOrDigit(c) || IsSeparatorMark(c) || c == kUnreadDigit || c <= u' ') {
            continue;
        }
        // A blank read as a mark between two numbers, each a shape
        // ("10/04/2024'10:11:12"), is written as the blank.
        bool shapeBefore = false, shapeAfter = false;
        for (size_t from = 0; from < k && !shapeBefore; ++from) shapeBefore = IsShapeAt(r.Text, from, k);
        for (size_t to = k + 2; to <= r.Text.size() && !shapeAfter; ++to) shapeAfter = IsShapeAt(r.Text, k + 1, to);
        if (shapeBefore && shapeAfter) {
            if (c != u':') r.Text[k] = u' ';
            continue;
        }
        DigitOrUnreadForMark(w, r, k);
    }
}

// A mark no number holds ("+", a quote, a bracket) read as a word's first
// character where, read as a digit, it makes the word up to its last digit
// one of the vocabulary's shapes ("+5/03/2024" for "15/03/2024", the mark
// standing in the place of the date's first digit): a digit misread, or a
// speck over it. A digit the engine offered there the shape already took
// (BestShape); the mark, which offered none, is written as an unread digit
// with no rival: a glyph stands in the digit's place, so no further reading
// that clipped it (the readings leave out the marks before a number's first
// digit) may take the place out and shorten the number. A mark before a
// whole number ("(10/03/2024") leaves it no place; nor does a month and
// year, which the documents also print with a month of one digit
// ("3/2024"), so that the mark may stand before a whole one.
void MarkForNumbersFirstDigit(const TOcrWord& w, TOcrWordReading& r) {
    const std::u16string& t = r.Text;
    if (t.size() < 2 || t.size() != w.Symbols.size() || One(w.Symbols[0].Best) != t[0]) return;
    const char16_t c = t[0];
    if (IsLetterOrDigit(c) || IsSeparatorMark(c) || c == kUnreadDigit || c <= u' ' || !IsDigit(t[1])) return;
    size_t to = t.size();
    while (to > 1 && !IsDigit(t[to - 1])) {
        if (IsLetterOrDigit(t[to - 1]) || t[to - 1] == kUnreadDigit) return;
        --to;
    }
    bool fits = false;
    for (const TShape& shape : kShapes) {
        const std::u16string_view form = shape.Form;
        if (shape.Check == TCheck::MonthYear || form.size() != to) continue;
        fits = form[0] == u'd';
        for (size_t k = 1; k < to && fits; ++k) fits = ShapeFits(form[k], t[k]);
        if (fits) break;
    }
    if (!fits) return;
    r.Text[0] = kUnreadDigit;
    r.Rivals[0] = 0;
}

// The marks a 1's glyph is read as at an end of a run of digits
// (OneAtARunsEdge).
bool IsOneReadAsMark(char16_t c) { return c == u'[' || c == u']' || c == u'|' || c == u'!'; }

// A glyph of a 1 the engine read as a mark like it ("]", "|", "!", "l",
// "I") at the end of a word, right after the first check digit of a CNPJ
// or CPF ("...0001-8]"): no number of the documents ends in such a mark
// there, and the check digits come in pairs. It is written as the digit
// the engine offered for it, where it offered one alone, with the mark as
// its rival, else as an unread digit beside kUnreadDigit, as a mark between
// two digits is (UnreadMarksInDigitRuns); further readings and the number's
// check settle it (OcrDoubtedDigits.h).
bool LooksLikeOne(char16_t c) { return c == u']' || c == u'|' || c == u'!' || c == u'l' || c == u'I'; }

void MarkForTaxpayersLastDigit(const TOcrWord& w, TOcrWordReading& r) {
    const std::u16string& t = r.Text;
    const size_t k = t.size() - 1;
    if (t.size() < 4 || !LooksLikeOne(t[k]) || !IsDigit(t[k - 1]) || t[k - 2] != u'-' || !IsDigit(t[k - 3])) return;
    // "/dddd-d" ends a CNPJ (or its part after a lost stop) alone; a CPF is
    // taken whole, "ddd.ddd.ddd-d", as a registration ends ".ddd-d" too.
    size_t run = 0;
    while (run < k - 2 && IsDigit(t[k - 3 - run])) ++run;
    const bool cnpj = run == 4 && k >= 8 && t[k - 7] == u'/';
    if (!cnpj && !FitsForm(u"ddd.ddd.ddd-d", t.substr(0, k))) return;
    DigitOrUnreadForMark(w, r, k);
}

// Twice the pitch of the runs of digits that are the words' symbols: the
// median distance between the centres of symbols side by side within each
// word, of three pairs at least; 0 where there are fewer. With digitsOnly,
// only pairs of two digits count (words that also hold separators).
int PitchAcross(std::initializer_list<const TOcrWord*> words, bool digitsOnly = false) {
    std::vector<int> pitches;
    for (const TOcrWord* w : words)
        for (size_t j = 1; j < w->Symbols.size(); ++j)
            if (!digitsOnly || (IsDigit(One(w->Symbols[j - 1].Best)) && IsDigit(One(w->Symbols[j].Best))))
                pitches.push_back(w->Symbols[j].Left + w->Symbols[j].Right - w->Symbols[j - 1].Left -
                                  w->Symbols[j - 1].Right);
    if (pitches.size() < 3) return 0;
    return std::max(0, MedianOf(pitches));
}

// Twice the distance from the centre of a's last symbol to that of b's first.
int CentresAcross(const TOcrWord& a, const TOcrWord& b) {
    return b.Symbols.front().Left + b.Symbols.front().Right - a.Symbols.back().Left - a.Symbols.back().Right;
}

// True when the digits of word b stand where those of word a, one pitch
// apart, go on: the pitch is the median of the distances between the
// centres of any two digits of one word, each over the digits between
// them (of three pairs at least), each word's place the median of its
// digits' centres less their count of pitches from its first digit, and
// b's first digit stands under a quarter of a pitch from the place after
// a's last. A blank or a separator between the two adds half a pitch or
// more. Single boxes of the engine that stand off their glyph move no
// median: a receipt's 24 digits split "123456789012345678901" "234", the
// box of the last 1 over the 0 before it, continue to a tenth of a pitch.
// Several boxes off their glyphs in a row (two 0s the blur broke, boxed
// short, and the 1 after them) sit in many of those pairs and shrink
// that pitch, and the digits after the split seem to stand off by more
// than a quarter of it; so the pitch is also taken as the median step
// between digits side by side, where each such box moves two steps only
// ("2024001" "2345", the last three boxes of the first word up to 9
// pixels left of their glyphs: off by 0.26 of the first pitch, under
// 0.02 of the second).
bool RunContinuesAcross(const TOcrWord& a, const TOcrWord& b) {
    auto centres = [](const TOcrWord& w) {
        std::vector<double> c;
        for (const TOcrSymbol& s : w.Symbols) c.push_back((s.Left + s.Right) / 2.0);
        return c;
    };
    const std::vector<double> ca = centres(a), cb = centres(b);
    std::vector<double> pitches;
    for (const std::vector<double>* c : {&ca, &cb})
        for (size_t i = 0; i < c->size(); ++i)
            for (size_t j = i + 1; j < c->size(); ++j)
                pitches.push_back(((*c)[j] - (*c)[i]) / static_cast<double>(j - i));
    if (pitches.size() < 3) return false;
    // Digits side by side, each pair apart by one pitch.
    std::vector<double> steps;
    for (const std::vector<double>* c : {&ca, &cb})
        for (size_t i = 1; i < c->size(); ++i) steps.push_back((*c)[i] - (*c)[i - 1]);
    auto continues = [&](double pitch) {
        if (pitch <= 0) return false;
        auto place = [&](const std::vector<double>& c) {
            std::vector<double> firsts;
            for (size_t k = 0; k < c.size(); ++k) firsts.push_back(c[k] - static_cast<double>(k) * pitch);
            return MedianOf(firsts);
        };
        const double off = place(cb) - (place(ca) + static_cast<double>(ca.size()) * pitch);
        return std::fabs(off) < 0.25 * pitch;
    };
    return continues(MedianOf(pitches)) || (steps.size() >= 3 && continues(MedianOf(steps)));
}

// True when the engine split one run of digits into words a and b (each
// of digits alone, as read, or as written where a 1 read as a mark at its
// end is written as the digit, OneAtARunsEdge) where the page shows no
// room: the centre of
// a's last digit stands from that of b's first under 1.3 times the run's
// pitch (PitchAcross the two words), the least room a separator leaves
// (RoomBefore). The documents' digits all stand one pitch apart, so a
// blank between two numbers adds half a pitch or more, and so does a
// separator lost to the scan ("12 34567890" read for "1234567890" is
// joined, "2024 12345678" for "2024/12345678" is not).
// The engine's box of a digit may take in a part of its neighbour (a
// narrow 1 after a 0 whose halves the scan parted, boxed over the 0's right
// half), and its centre then stands off its glyph's by a third of a pitch
// and more: one centre tells the room at the split wrongly. So the split
// is also weighed on every digit of the two words (RunContinuesAcross).
bool SplitWithoutRoom(const TOcrWord& a, const std::u16string& aText, const TOcrWord& b,
                      const std::u16string& bText) {
    auto digits = [](const TOcrWord& w, const std::u16string& text) {
        if (w.Symbols.empty() || text.size() != w.Symbols.size()) return false;
        for (size_t k = 0; k < text.size(); ++k) {
            const char16_t read = One(w.Symbols[k].Best);
            if (!IsDigit(read) && !((k == 0 || k + 1 == text.size()) && IsOneReadAsMark(read) && IsDigit(text[k])))
                return false;
        }
        return true;
    };
    if (!digits(a, aText) || !digits(b, bText)) return false;
    const int pitch2 = PitchAcross({&a, &b}), across = CentresAcross(a, b);
    return (pitch2 > 0 && across > 0 && 10 * across < 13 * pitch2) || RunContinuesAcross(a, b);
}

// True when the engine split a number right after one of its separators
// where the page leaves no blank: word a, as written (text), ends in a
// digit and a separator (".", "/", "-" or ":"), word b, as written (next),
// starts with a digit, read or unread, and their boxes stand under a
// quarter of the digits' pitch apart (the median distance between the
// centres of two digits side by side in the two words, of three pairs at
// least); a blank leaves half a pitch and more. On heavy 200-dpi print the
// engine parted "1.234.567/0001-95" into "1.234." "567/0001-" "95", two or
// three pixels apart, where specks stood over its stops.
bool SplitAfterSeparator(const TOcrWord& a, const std::u16string& text, const TOcrWord& b,
                         const std::u16string& next) {
    const size_t n = text.size();
    if (n < 2 || next.empty() || a.Symbols.empty() || b.Symbols.empty() || !IsDigit(text[n - 2]) ||
        (text[n - 1] != u'.' && text[n - 1] != u'/' && text[n - 1] != u'-' && text[n - 1] != u':') ||
        (!IsDigit(next[0]) && next[0] != kUnreadDigit))
        return false;
    const int pitch2 = PitchAcross({&a, &b}, true);
    return pitch2 > 0 && 8 * (b.Left - a.Right) < pitch2;
}

// A glyph of a 1 the engine read as a bracket or a bar ("[", "]", "|",
// "!") at either end of a word of digits ("[2345678901", "1234567890]")
// where it stands at a place of the run: one pitch before the word's
// first digit (RunContinuesAcross), or, at the word's end, one pitch
// before the next word's digits, which go on the run with the mark as
// one of its places (the box of a narrow glyph read as a bracket takes in
// the blank beside it, so its own centre is no measure there). No number
// of the documents starts or ends in such a mark, and the engine's
// reading of it leaves the number cut in two at the mark. It is written
// as the digit the engine offered for it, where it offered one alone, with
// the mark as its rival: a doubted digit that the further readings must
// give at its place; else unread (DigitOrUnreadForMark). A mark standing
// off the run's places (a bracket or a speck before a number) is left as
// read: a place added would make the number longer than printed.
void OneAtARunsEdge(const std::vector<TOcrWord>& words, std::vector<TOcrWordReading>& out, size_t i) {
    const TOcrWord& w = words[i];
    TOcrWordReading& r = out[i];
    const std::u16string& t = r.Text;
    const size_t n = t.size();
    auto digitsIn = [&](size_t from, size_t to) {
        return std::all_of(t.begin() + static_cast<std::ptrdiff_t>(from), t.begin() + static_cast<std::ptrdiff_t>(to),
                           IsDigit);
    };
    if (n < 5) return;
    auto part = [&](size_t from, size_t to) {
        TOcrWord p;
        p.Symbols.assign(w.Symbols.begin() + static_cast<std::ptrdiff_t>(from),
                         w.Symbols.begin() + static_cast<std::ptrdiff_t>(to));
        p.Left = p.Symbols.front().Left;
        p.Right = p.Symbols.back().Right;
        return p;
    };
    if (IsOneReadAsMark(t[0]) && digitsIn(1, n) && RunContinuesAcross(part(0, 1), part(1, n))) {
        DigitOrUnreadForMark(w, r, 0);
        return;
    }
    if (!IsOneReadAsMark(t[n - 1]) || !digitsIn(0, n - 1)) return;
    const bool next = i + 1 < words.size() && Simple(words[i + 1]) &&
                      out[i + 1].Text.size() == words[i + 1].Symbols.size() && out[i + 1].Text.size() >= 3 &&
                      std::all_of(out[i + 1].Text.begin(), out[i + 1].Text.end(), IsDigit) &&
                      RunContinuesAcross(w, words[i + 1]);
    if (next || RunContinuesAcross(part(0, n - 1), part(n - 1, n))) DigitOrUnreadForMark(w, r, n - 1);
}

// A month's name misread before a year (defined with the labels' misreadings
// below).
size_t MonthPlaceLetters(const std::u16string& text, const std::u16string* next);
bool ReadMisreadMonth(const TOcrWord& w, const std::u16string& text, const std::u16string* next,
                      std::u16string& read);
void MarkBetweenMonthAndYear(const TOcrWord& w, TOcrWordReading& r);
// A label phrase's short first word read one letter off, and a year beside
// a month (defined below).
std::u16string PhraseHeadRead(const TOcrWord& w, const std::u16string& next);
std::u16string PhraseWordOffered(const TOcrWord& w, const std::vector<TOcrWordReading>& line, size_t i);
bool YearAt(const std::u16string& t, size_t at);

}  // namespace

// A word of one hyphen, or of one en or em dash (hyphen false), narrower
// than the line's x-height.
bool LoneDash(const TOcrWord& w, double xHeight, bool hyphen) {
    if (!Simple(w) || w.Symbols.size() != 1 || w.Right - w.Left >= xHeight) return false;
    const char16_t c = One(w.Symbols[0].Best);
    return hyphen ? c == u'-' : c == 0x2013 || c == 0x2014;
}

// The words of the line with each glyph and each mark read once.
std::vector<TOcrWord> ReadOnce(const std::vector<TOcrWord>& given, double xHeight) {
    std::vector<TOcrWord> words;
    for (const TOcrWord& w : given) words.push_back(Simple(w) ? OnceEachMarkOrDash(OnceEachGlyph(w), xHeight) : w);
    return words;
}

// A lone en or em dash that stands as wide as a hyphen the page holds is
// that hyphen: a word of one dash, narrower than the line's x-height,
// whose box is as wide as that of a word of one hyphen on the same line or
// another line of the page (hyphens, their widths) within an eighth of it
// (or a pixel). One face prints its hyphens alike down a page, and its en
// and em dashes wider; the engine read some of a 12-point monospaced
// title's hyphens as em dashes with no doubt ("PMS - SEFAZ — IVA —
// SALVADOR", each dash 24 or 25 pixels wide), and of a monospaced receipt
// every hyphen but one, on lines of their own ("AMAZONAS — SEFAZ",
// "041234567 — ACME LTDA", each dash 25 pixels wide, the hyphen of "DAM -
// DECLARACAO" 24); a pattern looks for the name with its hyphen.
void HyphensReadAsDashes(std::vector<TOcrWord>& words, double xHeight, std::vector<int> hyphens) {
    for (const TOcrWord& w : words)
        if (LoneDash(w, xHeight, true)) hyphens.push_back(w.Right - w.Left);
    for (TOcrWord& w : words) {
        if (!LoneDash(w, xHeight, false)) continue;
        const int width = w.Right - w.Left;
        const bool asWide = std::any_of(hyphens.begin(), hyphens.end(), [&](int h) {
            return std::abs(width - h) <= std::max(1, h / 8);
        });
        if (asWide) w.Symbols[0].Best = u"-";
    }
}

// A quote read at the start of a word over the right end of a lone hyphen
// just before it, the engine offering "-" for it as well (kDoubt), is that
// hyphen's ink read again and is left out: a quote printed before a word
// stands past the blank after a hyphen, never over it ("Entrega - “ECD",
// the quote's box 7 pixels into the hyphen's, "-" offered at 57).
void QuotesOverHyphens(std::vector<TOcrWord>& words) {
    for (size_t i = 1; i < words.size(); ++i) {
        TOcrWord& w = words[i];
        const TOcrWord& h = words[i - 1];
        if (!Simple(w) || !Simple(h) || w.Symbols.size() < 2 || h.Symbols.size() != 1 || One(h.Symbols[0].Best) != u'-')
            continue;
        const TOcrSymbol& q = w.Symbols[0];
        if (!IsQuoteMark(One(q.Best)) || q.Left >= h.Right || ScoreOf(q, u'-') < kDoubt) continue;
        w.Symbols.erase(w.Symbols.begin());
        w.Left = w.Symbols[0].Left;
    }
}

std::vector<int> LoneHyphenWidths(const std::vector<TOcrWord>& line, double xHeight) {
    std::vector<int> widths;
    for (const TOcrWord& w : ReadOnce(line, xHeight))
        if (LoneDash(w, xHeight, true)) widths.push_back(w.Right - w.Left);
    return widths;
}

// The systems a declaration's data came from, printed after its number
// and a slash ("Origem: 12345678 / eSocial").
const char16_t* const kSourceSystems[] = {u"ESOCIAL", u"REINF", u"MIT"};

// The word's letters up to its first other character, folded.
std::u16string LeadingLettersFolded(const std::u16string& t) {
    size_t n = 0;
    while (n < t.size() && IsLetter(t[n])) ++n;
    return FoldedText(t.substr(0, n));
}

// The documents print a slash standing apart between a number and the name
// after it ("12345678 / eSocial"), and no number of theirs ends in a stop
// before a slash. Read between a word ending in a digit and a word opening
// with a letter:
//   - a word of one mark the engine scored the slash for no lower than the
//     mark it read ("+" scored 76, the slash 81) is the slash where the
//     word after names a system data came from: elsewhere a speck between
//     a number and the next label reads as any mark. Stops, commas, colons
//     and dashes part words of their own, and stay;
//   - a word of the number, a stop or a comma and the slash ("12345678./")
//     has the stop or comma written as the blank it stands in: a speck of
//     the scan in the blank before the slash. So has a quote or apostrophe
//     there ("12345678'/"), where the word after names a system data came
//     from: a quote is no mark a number ends in either, but the name keeps
//     the reading to the one line that prints a slash there. The digits are
//     never touched;
//   - a word of the slash, a stop or a comma and letters ("/.eSocial") has
//     the stop or comma written as the blank it stands in, as before the
//     slash: a speck of the scan in the blank after it. The letters stay as
//     read.
void SlashBetweenNumberAndName(const std::vector<TOcrWord>& words, std::vector<TOcrWordReading>& out, size_t i) {
    if (i > 0 && !out[i - 1].JoinsNext && !out[i].JoinsNext && Simple(words[i])) {
        std::u16string& t = out[i].Text;
        const std::u16string& before = out[i - 1].Text;
        if (t.size() >= 3 && t.size() == words[i].Symbols.size() && t[0] == u'/' && (t[1] == u'.' || t[1] == u',') &&
            IsLetter(t[2]) && !before.empty() && IsDigit(before.back())) {
            t[1] = u' ';
            if (out[i].Rivals.size() == t.size()) out[i].Rivals[1] = 0;
            return;
        }
    }
    if (i + 1 >= words.size() || out[i].JoinsNext || out[i + 1].JoinsNext) return;
    const std::u16string& after = out[i + 1].Text;
    if (after.empty() || !IsLetter(after[0])) return;
    std::u16string& t = out[i].Text;
    if (!Simple(words[i]) || t.size() != words[i].Symbols.size()) return;
    const std::u16string name = LeadingLettersFolded(after);
    const bool system = std::any_of(std::begin(kSourceSystems), std::end(kSourceSystems),
                                    [&](const char16_t* s) { return name == s; });
    if (t.size() == 1) {
        const char16_t c = t[0];
        if (i == 0 || out[i - 1].JoinsNext) return;
        const std::u16string& before = out[i - 1].Text;
        if (before.empty() || !IsDigit(before.back()) || c == u'/' || IsLetterOrDigit(c) || IsSeparatorMark(c) ||
            IsDash(c) || c <= u' ')
            return;
        if (!system) return;
        const float slash = ScoreOf(words[i].Symbols[0], u'/');
        if (slash < kDoubt || slash < ScoreOf(words[i].Symbols[0], c)) return;
        t[0] = u'/';
        if (out[i].Rivals.size() == 1) out[i].Rivals[0] = 0;
        return;
    }
    const size_t n = t.size();
    if (n < 3 || t[n - 1] != u'/') return;
    if (t[n - 2] != u'.' && t[n - 2] != u',' && !(system && HighMark(t[n - 2]))) return;
    for (size_t k = 0; k + 2 < n; ++k)
        if (!IsDigit(t[k])) return;
    t[n - 2] = u' ';
    if (out[i].Rivals.size() == n) out[i].Rivals[n - 2] = 0;
}

// A slash between a number and the name of a system data came from ("12345678
// / eSocial") whose ink the engine read as two marks, each a word of one
// glyph, their boxes overlapping (":" and "!" sharing a column), each with
// the slash offered at kDoubt or more: one glyph read twice, written as the
// one slash, the two words joined. Two marks standing apart stay as read.
void SlashReadAsTwoMarks(const std::vector<TOcrWord>& words, std::vector<TOcrWordReading>& out, size_t i) {
    if (i == 0 || i + 2 >= words.size() || out[i - 1].JoinsNext || out[i].JoinsNext || out[i + 1].JoinsNext ||
        out[i + 2].JoinsNext)
        return;
    const std::u16string& before = out[i - 1].Text;
    if (before.empty() || !IsDigit(before.back())) return;
    const std::u16string name = LeadingLettersFolded(out[i + 2].Text);
    if (out[i + 2].Text.empty() || !IsLetter(out[i + 2].Text[0]) ||
        std::none_of(std::begin(kSourceSystems), std::end(kSourceSystems),
                     [&](const char16_t* s) { return name == s; }))
        return;
    for (size_t k = i; k <= i + 1; ++k) {
        if (!Simple(words[k]) || words[k].Symbols.size() != 1 || out[k].Text.size() != 1) return;
        const char16_t c = out[k].Text[0];
        if (IsLetterOrDigit(c) || c <= u' ' || ScoreOf(words[k].Symbols[0], u'/') < kDoubt) return;
    }
    if (words[i + 1].Symbols[0].Left >= words[i].Symbols[0].Right) return;
    out[i].Text = u"/";
    out[i].Rivals.assign(1, 0);
    out[i].JoinsNext = true;
    out[i + 1].Text.clear();
    out[i + 1].Rivals.clear();
}

// True when the word, as written, is a whole date of the vocabulary
// ("31/01/2024").
bool IsWholeDate(const std::u16string& t) {
    static const std::u16string form = u"dd/dd/dddd";
    if (t.size() != form.size()) return false;
    for (size_t k = 0; k < t.size(); ++k)
        if (!ShapeFits(form[k], t[k])) return false;
    return Exists(t, TCheck::Date);
}

// The documents print a span of two dates with the word "a" between them
// ("01/01/2024 a 31/01/2024"), and no number stands alone between two dates.
// A word of one glyph read as a digit there, between two whole dates that
// are words of their own, is the "a" where the engine offered "a" for it at
// kDoubt or more ("4" offering "a" at 44): a digit written there makes the
// span seem damaged, and its end date is lost. Without that offer it stays
// as read.
void ConnectorBetweenDates(const std::vector<TOcrWord>& words, std::vector<TOcrWordReading>& out, size_t i) {
    if (i == 0 || i + 1 >= words.size() || out[i - 1].JoinsNext || out[i].JoinsNext || out[i + 1].JoinsNext ||
        (i >= 2 && out[i - 2].JoinsNext))
        return;
    if (!Simple(words[i]) || out[i].Text.size() != 1 || words[i].Symbols.size() != 1 || !IsDigit(out[i].Text[0]))
        return;
    if (!IsWholeDate(out[i - 1].Text) || !IsWholeDate(out[i + 1].Text)) return;
    if (ScoreOf(words[i].Symbols[0], u'a') < kDoubt) return;
    out[i].Text = u"a";
    out[i].Rivals.assign(1, 0);
}

std::vector<TOcrWordReading> ReadLineWithVocabulary(const std::vector<TOcrWord>& given, double xHeight,
                                                    const std::vector<int>& pageHyphens) {
    std::vector<TOcrWord> words = ReadOnce(given, xHeight);
    HyphensReadAsDashes(words, xHeight, pageHyphens);
    QuotesOverHyphens(words);
    std::vector<TOcrWordReading> out(words.size());
    for (size_t i = 0; i < words.size(); ++i) out[i].Text = BestText(words[i]);
    for (size_t i = 0; i < words.size();) {
        if (!Simple(words[i])) {
            ++i;
            continue;
        }
        const TShapeRead shape = BestShape(words, i, xHeight);
        if (shape.Length > 0 && (shape.Count > 1 || shape.Read.Changes > 0)) {
            size_t k = 0;   // symbol index over the words taken
            for (size_t w = i; w < i + shape.Count; ++w) {
                for (size_t j = 0; j < words[w].Symbols.size(); ++j, ++k)
                    if (k >= shape.Offset && k < shape.Offset + shape.Length)
                        out[w].Text[j] = shape.Read.Text[k - shape.Offset];
                out[w].JoinsNext = w + 1 < i + shape.Count;
            }
            i += shape.Count;
            continue;
        }
        if (shape.Length == 0) {
            std::u16string label;
            if (ReadAsLabel(words[i], label)) {
                out[i].Text = label;
            } else if (i + 1 < words.size() && ReadSplitLabel(words[i], words[i + 1], xHeight, label)) {
                const size_t n = words[i].Symbols.size();
                out[i].Text = label.substr(0, n);
                out[i].JoinsNext = true;
                out[i + 1].Text = label.substr(n);
                i += 2;
                continue;
            }
        }
        ++i;
    }
    for (size_t i = 0; i < words.size(); ++i) {
        if (!Simple(words[i]) || out[i].Text.size() != words[i].Symbols.size()) continue;
        const bool withO = IsHexCodeReadWithO(out[i].Text);
        const bool hex = withO || IsHexCode(out[i].Text);
        for (size_t k = 0; k < out[i].Text.size(); ++k) {
            const char16_t c = out[i].Text[k];
            if (withO && (c == u'o' || c == u'O')) {
                // Read as a 0 the further readings are to confirm where the
                // engine saw a 0 there too and no other character of the
                // code; else unread.
                const TOcrSymbol& symbol = words[i].Symbols[k];
                const bool doubted = ScoreOf(symbol, u'0') < kDoubt || RivalHexLetter(symbol, u'0', kDigitDoubt) != 0;
                out[i].Text[k] = doubted ? kUnreadDigit : u'0';
                out[i].Rivals += doubted ? char16_t(0) : c;
                continue;
            }
            out[i].Rivals += hex && IsHexLetter(c) ? RivalHexLetter(words[i].Symbols[k], c) : RivalDigit(words[i].Symbols[k], c);
        }
        UnreadMarksInDigitRuns(words[i], out[i]);
        MarkForNumbersFirstDigit(words[i], out[i]);
        MarkForTaxpayersLastDigit(words[i], out[i]);
        MarkMissedDigits(words[i], out[i]);
    }
    for (size_t i = 0; i < words.size(); ++i) {
        std::u16string month;
        if (out[i].JoinsNext || (i > 0 && out[i - 1].JoinsNext)) continue;
        MarkBetweenMonthAndYear(words[i], out[i]);
        SlashReadAsTwoMarks(words, out, i);
        SlashBetweenNumberAndName(words, out, i);
        ConnectorBetweenDates(words, out, i);
        const std::u16string* next = i + 1 < words.size() && !out[i + 1].JoinsNext ? &out[i + 1].Text : nullptr;
        if (!ReadMisreadMonth(words[i], out[i].Text, next, month)) continue;
        // The year's digits keep their rivals; the month's letters have none.
        const size_t letters = MonthPlaceLetters(out[i].Text, next);
        if (out[i].Rivals.size() == out[i].Text.size())
            out[i].Rivals = std::u16string(month.size() - (out[i].Text.size() - letters), 0) +
                            out[i].Rivals.substr(letters);
        out[i].Text = month;
    }
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (out[i].JoinsNext || out[i].Text != BestText(words[i])) continue;
        const std::u16string head = PhraseHeadRead(words[i], out[i + 1].Text);
        if (!head.empty()) out[i].Text = head;
    }
    for (size_t i = 0; i < words.size(); ++i) {
        if (out[i].JoinsNext || (i > 0 && out[i - 1].JoinsNext) || out[i].Text != BestText(words[i])) continue;
        const std::u16string word = PhraseWordOffered(words[i], out, i);
        if (!word.empty()) out[i].Text = word;
    }
    // A 1 read as a mark at an end of a run is written as a doubted 1 before
    // the splits of runs are weighed.
    for (size_t i = 0; i < words.size(); ++i)
        if (Simple(words[i]) && out[i].Text.size() == words[i].Symbols.size() &&
            out[i].Rivals.size() == out[i].Text.size())
            OneAtARunsEdge(words, out, i);
    // A word with a digit close beside the two may make a number of a shape
    // with them whose separator the scan lost in little room ("15" "123"
    // "456-7"): RestoreLostSeparators weighs those.
    auto numberBeside = [&](size_t k, size_t of) {
        const int gap = k < of ? words[of].Left - words[k].Right : words[k].Left - words[of].Right;
        return gap < 1.5 * xHeight && std::any_of(out[k].Text.begin(), out[k].Text.end(), IsDigit);
    };
    // A run split more than once is joined whole where every split of it
    // leaves no room: "1234567890" "1234567890" "1234" of a receipt.
    std::vector<bool> noRoom(words.size(), false);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        noRoom[i] = Simple(words[i]) && Simple(words[i + 1]) && out[i].Text.size() == words[i].Symbols.size() &&
                    out[i + 1].Text.size() == words[i + 1].Symbols.size() && !out[i].JoinsNext &&
                    SplitWithoutRoom(words[i], out[i].Text, words[i + 1], out[i + 1].Text);
    for (size_t i = 0; i + 1 < words.size();) {
        if (!noRoom[i]) {
            ++i;
            continue;
        }
        size_t last = i;
        while (last + 2 < words.size() && noRoom[last + 1]) ++last;
        if ((i == 0 || (!out[i - 1].JoinsNext && !numberBeside(i - 1, i))) &&
            (last + 2 >= words.size() || !numberBeside(last + 2, last + 1)))
            for (size_t k = i; k <= last; ++k) out[k].JoinsNext = true;
        i = last + 1;
    }
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (Simple(words[i]) && Simple(words[i + 1]) &&
            SplitAfterSeparator(words[i], out[i].Text, words[i + 1], out[i + 1].Text))
            out[i].JoinsNext = true;
    return out;
}

namespace {

// A place of a line where a separator may have been lost (RestoreLostSeparators).
struct TLostSeparators {
    static constexpr size_t kWritten = static_cast<size_t>(-1);
    struct TOption {
        std::u16string Text;          // the words' text as the shape, and the
        size_t Length = 0;            // marks after it: the shape's length
        std::vector<size_t> From;     // for each character, its place in the words'
                                      // characters one after another, or kWritten
        int Faults = 0;               // separators lost, misread or read twice, splits
        // Where a stop was read as two marks side by side: the word of the
        // span and the place of the first mark in it.
        std::vector<std::pair<size_t, size_t>> DoubledStops;
        // Where a stop was read as another mark between two digits of a
        // word: the word of the span and the place of the mark in it.
        std::vector<std::pair<size_t, size_t>> MisreadStops;
        bool Receipt = false;         // the shape is a receipt number's
        // Beside each character of Text, the word of the span and the place
        // in it it was read at ({kWritten, kWritten} for one written).
        std::vector<std::pair<size_t, size_t>> ReadAt;
    };
    size_t First = 0, Count = 0;      // the words of the line it stands in
    std::vector<TOption> Options;     // every shape the words form that way
};

// One character of the words a lost separator is looked for in.
struct TSpanChar {
    char16_t C = 0;
    char16_t Rival = 0;
    size_t Word = 0, At = 0;   // its word of the span and place in it
};

// True when the digit at k of the word has, before it, room for a
// separator. Digits side by side stand one pitch apart (the word's median
// distance from the centre of a digit to the next, of three at least, the
// pair before k left out); a separator between them stands them 1.3
// pitches apart or more, or, where the engine took the separator into the
// box of one of the two digits (a box 1.4 times as wide as the word's
// usual digit or more), stands their left or their right edges 1.4 pitches
// apart or more. Two groups of two read as one word of four digits (a
// time's last two parts, "1112", or a receipt number's, "3456") hold two
// such distances beside the pair before k, which are enough there
// (minPitches 2): a further reading must give the whole shape.
bool RoomBefore(const TOcrWord& w, size_t k, size_t minPitches = 3) {
    if (k == 0 || k >= w.Symbols.size()) return false;
    auto digit = [&](size_t j) { return IsDigit(One(w.Symbols[j].Best)); };
    auto width = [&](size_t j) { return w.Symbols[j].Right - w.Symbols[j].Left; };
    auto centre2 = [&](size_t j) { return w.Symbols[j].Left + w.Symbols[j].Right; };
    std::vector<int> pitches, widths;
    for (size_t j = 0; j < w.Symbols.size(); ++j) {
        if (!digit(j)) continue;
        widths.push_back(width(j));
        if (j > 0 && j != k && digit(j - 1)) pitches.push_back(centre2(j) - centre2(j - 1));
    }
    if (pitches.size() < minPitches) return false;
    const int pitch2 = MedianOf(pitches), usual = MedianOf(widths);   // pitch2: twice the pitch
    if (pitch2 <= 0) return false;
    if (10 * (centre2(k) - centre2(k - 1)) >= 13 * pitch2) return true;
    const bool taken = 10 * std::max(width(k - 1), width(k)) >= 14 * usual;
    const int advance = std::max(w.Symbols[k].Left - w.Symbols[k - 1].Left, w.Symbols[k].Right - w.Symbols[k - 1].Right);
    return taken && 20 * advance >= 14 * pitch2;
}

// The most faults (separators lost, misread or read twice) of a number one
// of whose separators was misread or read twice.
constexpr int kMostFaultsWithAMisreading = 2;

// True when the digit at at of b stands from the digit at before of a (a
// word before b) no further than the digits of the two words
// stand from one another: their centres under 1.3 times the words' pitch
// apart (the median distance from the centre of a digit to the next
// within a word, of three pairs at least). A blank between two numbers
// adds half a pitch or more, and so does a separator's room (RoomBefore):
// a blank read there split one run of digits.
bool DigitsWithoutRoom(const TOcrWord& a, size_t before, const TOcrWord& b, size_t at) {
    if (before >= a.Symbols.size() || at >= b.Symbols.size()) return false;
    auto digit = [](const TOcrSymbol& s) { return IsDigit(One(s.Best)); };
    auto centre2 = [](const TOcrSymbol& s) { return s.Left + s.Right; };   // twice the centre
    if (!digit(a.Symbols[before]) || !digit(b.Symbols[at])) return false;
    const int pitch2 = PitchAcross({&a, &b}, true);
    const int across = centre2(b.Symbols[at]) - centre2(a.Symbols[before]);
    return pitch2 > 0 && across > 0 && 10 * across < 13 * pitch2;
}

// The span's characters read as form, a separator of the form standing
// where the words part, in the room of a gap inside a run of digits, or
// where an unread digit was written for such a gap; or, with one other
// fault at most, read twice on both sides of the blank between two words
// or side by side in one word ("123.456..789"), read as another separator
// between two digits of one word, or read as it stands with a blank beside
// it, the number split there ("08:09:" "10"). The lost or misread
// separators found and written, the one read twice read once, or the split
// closed (at least one of them), or false.
bool ShapedWithLostSeparators(const std::vector<TSpanChar>& chars, const std::vector<const TOcrWord*>& words,
                              const TShape& shape, TLostSeparators::TOption& out) {
    const std::u16string_view form = shape.Form;
    out = TLostSeparators::TOption();
    size_t p = 0;
    int lost = 0, misread = 0, twice = 0, split = 0, stray = 0, splitAtMark = 0;
    bool crossed = false;   // the blank before chars[p] stood for a separator
    // A date's or time's digits stand in groups of two or four: a blank or
    // a stray mark between two digits of one group, read as they stand,
    // split the group.
    const bool stamp = shape.Check == TCheck::Date || shape.Check == TCheck::Time;
    for (size_t f = 0; f < form.size(); ++f) {
        const char16_t want = form[f];
        const bool wordStarts = p > 0 && p < chars.size() && chars[p].Word != chars[p - 1].Word && !crossed;
        crossed = false;
        if (want == u'd') {
            const bool inGroup = stamp && f > 0 && form[f - 1] == u'd' && !out.From.empty() &&
                                 out.From.back() == p - 1 && IsDigit(chars[p - 1].C);
            // A blank after the shape's separator read as it stands split
            // the number there (splitAtMark).
            if (wordStarts && !out.From.empty() && out.From.back() == p - 1 && IsSeparatorMark(chars[p - 1].C)) {
                ++splitAtMark;
            } else if (wordStarts && inGroup) {
                ++split;   // a blank inside a group ("10:1" "1:12")
            } else if (wordStarts && !stamp && f > 0 && form[f - 1] == u'd' && !out.From.empty() &&
                       out.From.back() == p - 1 && p < chars.size() && IsDigit(chars[p - 1].C) &&
                       DigitsWithoutRoom(*words[chars[p - 1].Word], chars[p - 1].At, *words[chars[p].Word],
                                         chars[p].At)) {
                ++split;   // a blank where the page shows no room ("123.456.789.01" "2-3")
            } else if (!wordStarts && inGroup && p + 1 < chars.size() && !IsLetterOrDigit(chars[p].C) &&
                       chars[p].C != kUnreadDigit && chars[p + 1].Word == chars[p].Word && IsDigit(chars[p + 1].C)) {
                ++stray;   // a mark inside a group, left out ("16:1:7")
                ++p;
            } else if (p >= chars.size() || wordStarts) {
                return false;
            }
            if (p >= chars.size() || !IsDigit(chars[p].C)) return false;
            out.Text += chars[p].C;
            out.From.push_back(p++);
            continue;
        }
        if (p >= chars.size() || p == 0) return false;
        // Another separator read for it where the words part, at the end of
        // one word ("222," "333") or the start of the next ("222" ",333"),
        // between two digits: the blank beside it is the split.
        const bool splitAfter = !wordStarts && IsSeparatorMark(chars[p].C) && chars[p].C != want &&
                                IsDigit(chars[p - 1].C) && p + 1 < chars.size() &&
                                chars[p + 1].Word != chars[p].Word && IsDigit(chars[p + 1].C);
        // So is a quote read at the start of the next word: the upper end
        // of a faint slash, a speck beside it ("10:03" "'2024").
        const bool splitBefore = wordStarts && (IsSeparatorMark(chars[p].C) || IsQuoteMark(chars[p].C)) &&
                                 chars[p].C != want && IsDigit(chars[p - 1].C) && p + 1 < chars.size() &&
                                 chars[p + 1].Word == chars[p].Word && IsDigit(chars[p + 1].C);
        if (splitAfter || splitBefore) {
            ++misread;
            crossed = splitAfter;
            ++p;
        } else if (wordStarts && chars[p].C == want && p + 1 < chars.size() && chars[p + 1].Word == chars[p].Word &&
                   IsDigit(chars[p + 1].C)) {
            // Read as it stands after a blank that split the number ("12345678" "-9").
            ++split;
            out.From.push_back(p);
            out.Text += chars[p++].C;
            continue;
        } else if (wordStarts) {
            ++lost;   // the blank between the words stands for it
            crossed = true;
        } else if (chars[p].C == want) {
            out.From.push_back(p);
            out.Text += chars[p++].C;
            // The separator read again after a blank, as the next word's
            // first mark ("90-" "-12"), or beside itself, was read twice;
            // so was one read beside another mark between two digits of a
            // word ("12.:34").
            const bool besideAnother = p + 1 < chars.size() && IsSeparatorMark(chars[p].C) &&
                                       chars[p].Word == chars[p - 1].Word && chars[p + 1].Word == chars[p].Word &&
                                       IsDigit(chars[p + 1].C);
            if (p < chars.size() && (chars[p].C == want || besideAnother)) {
                if (want == u'.' && chars[p].Word == chars[p - 1].Word && p >= 2 && IsDigit(chars[p - 2].C) &&
                    chars[p - 2].Word == chars[p].Word && p + 1 < chars.size() && IsDigit(chars[p + 1].C) &&
                    chars[p + 1].Word == chars[p].Word)
                    out.DoubledStops.push_back({chars[p - 1].Word, chars[p - 1].At});
                ++twice;
                ++p;
            }
            continue;
        } else if (IsSeparatorMark(chars[p].C) && p + 2 < chars.size() && chars[p + 1].C == want &&
                   chars[p + 1].Word == chars[p].Word && chars[p + 2].Word == chars[p].Word &&
                   IsDigit(chars[p - 1].C) && IsDigit(chars[p + 2].C)) {
            // Another mark read beside it between two digits (":.").
            if (want == u'.') out.DoubledStops.push_back({chars[p].Word, chars[p].At});
            ++twice;
            out.From.push_back(p + 1);
            out.Text += want;
            p += 2;
            continue;
        } else if (chars[p].C == kUnreadDigit && chars[p].Rival == kUnreadDigit) {
            ++lost;   // the gap's unread digit stands for it
            ++p;
        } else if (IsSeparatorMark(chars[p].C) && IsDigit(chars[p - 1].C) && p + 1 < chars.size() &&
                   IsDigit(chars[p + 1].C) && chars[p + 1].Word == chars[p].Word) {
            ++misread;   // another separator read for it, between two digits
            if (want == u'.') out.MisreadStops.push_back({chars[p].Word, chars[p].At});
            ++p;
        } else if (IsDigit(chars[p].C) && IsDigit(chars[p - 1].C) &&
                   words[chars[p].Word]->Symbols.size() > chars[p].At &&
                   RoomBefore(*words[chars[p].Word], chars[p].At, 2)) {
            ++lost;
        } else {
            return false;
        }
        out.Text += want;
        out.From.push_back(TLostSeparators::kWritten);
    }
    // Stops and marks after the number stay after it.
    for (out.Length = out.Text.size(); p < chars.size(); ++p) {
        if (IsLetterOrDigit(chars[p].C) || chars[p].C == kUnreadDigit || chars[p].Word != chars.back().Word) return false;
        out.Text += chars[p].C;
        out.From.push_back(p);
    }
    // A separator read twice or misread goes with at most one other fault
    // (lost, misread or read twice): the further reading that must give the
    // shape exactly sees the same digits, but the more faults a shape is
    // read over, the more runs of digits it would take. A blank right after
    // a separator read as it stands counts for none there: the separator
    // was read, and ties the runs beside it ("12.34" "56" "78." "90-" "12").
    out.Faults = lost + twice + misread + split + stray + splitAtMark;
    const int counted = lost + twice + misread + split + stray;
    if (twice + misread + split + stray > 0) return counted <= kMostFaultsWithAMisreading;
    return lost + splitAtMark > 0;
}

// Two of the engine's readings of a glyph scored this close are level: it
// could not tell them apart.
constexpr float kLevelScore = 1;

// The most words a number that lost its separators may stand in: a
// federal receipt number split at each of its five separators
// ("12" "34" "56.78" "90-12" lost two and split at a third).
constexpr size_t kMostWordsApart = 6;

// The places of the line where a separator may have been lost, the words
// from first on, each the most words that form shapes first: a place of
// fewer words is tried where no further reading confirms a place of more.
std::vector<TLostSeparators> FindLostSeparators(const std::vector<TOcrWord>& words,
                                                const std::vector<std::u16string>& texts,
                                                const std::vector<std::u16string>& rivals, double xHeight,
                                                size_t first) {
    std::vector<TLostSeparators> found;
    auto numberLike = [&](size_t i) {
        return i < texts.size() && !texts[i].empty() &&
               std::all_of(texts[i].begin(), texts[i].end(),
                           [](char16_t c) { return IsDigit(c) || c == kUnreadDigit || (!IsLetterOrDigit(c) && c > u' '); });
    };
    const size_t i = first;
    if (i >= words.size() || i >= texts.size()) return found;
    for (size_t count = std::min(kMostWordsApart, words.size() - i); count >= 1; --count) {
        bool apart = true;
        for (size_t k = i; k < i + count && apart; ++k) {
            apart = numberLike(k);
            if (k > i) apart = apart && words[k].Left - words[k - 1].Right < 1.5 * xHeight;
        }
        if (!apart) continue;
        TLostSeparators site;
        std::vector<TSpanChar> chars;
        std::vector<const TOcrWord*> spanWords;
        for (size_t k = i; k < i + count; ++k) {
            // Symbols that do not map onto the text show no room.
            static const TOcrWord kNoSymbols;
            spanWords.push_back(words[k].Symbols.size() == texts[k].size() ? &words[k] : &kNoSymbols);
            const bool withRivals = k < rivals.size() && rivals[k].size() == texts[k].size();
            for (size_t at = 0; at < texts[k].size(); ++at)
                chars.push_back({texts[k][at], withRivals ? rivals[k][at] : char16_t(0), k - i, at});
        }
        auto readAt = [&](TLostSeparators::TOption& option) {
            for (const size_t from : option.From)
                option.ReadAt.push_back(from == TLostSeparators::kWritten
                                            ? std::make_pair(TLostSeparators::kWritten, TLostSeparators::kWritten)
                                            : std::make_pair(chars[from].Word, chars[from].At));
        };
        for (const TShape& shape : kShapes) {
            TLostSeparators::TOption option;
            if (ShapedWithLostSeparators(chars, spanWords, shape, option) && Exists(option.Text, shape.Check)) {
                option.Receipt = shape.Receipt;
                readAt(option);
                site.Options.push_back(option);
            }
        }
        // The separators as the engine read them, where the vocabulary took
        // another of its choices for one: a number that lost two separators
        // ("12.34" "56.78" "90-12") has a stop read as a time's colon
        // ("12:34"), which would count as a third fault.
        std::vector<TSpanChar> engineChars = chars;
        bool otherwise = false;
        for (TSpanChar& c : engineChars) {
            const TOcrWord& w = *spanWords[c.Word];
            if (c.At >= w.Symbols.size() || !IsSeparatorMark(c.C)) continue;
            const char16_t engine = One(w.Symbols[c.At].Best);
            if (!IsSeparatorMark(engine) || engine == c.C) continue;
            c.C = engine;
            otherwise = true;
        }
        // And as the engine offered them level with its best reading (within
        // kLevelScore of its score): a stop it scored as high as the comma it
        // gave is no misreading of the stop ("12,34" offering the stop at
        // 84.39 beside the comma's 84.46, taken as a time's "12:34").
        std::vector<TSpanChar> levelChars = chars;
        bool level = false;
        for (TSpanChar& c : levelChars) {
            const TOcrWord& w = *spanWords[c.Word];
            if (c.At >= w.Symbols.size() || !IsSeparatorMark(c.C)) continue;
            const TOcrSymbol& symbol = w.Symbols[c.At];
            const char16_t engine = One(symbol.Best);
            if (!IsSeparatorMark(engine)) continue;
            const float best = ScoreOf(symbol, engine);
            for (const TOcrChoice& a : symbol.Alternatives) {
                const char16_t mark = One(a.Text);
                if (!IsSeparatorMark(mark) || mark == c.C || mark == engine || a.Score + kLevelScore < best) continue;
                c.C = mark;
                level = true;
                break;
            }
        }
        for (const auto& [read, differs] :
             {std::make_pair(&engineChars, otherwise), std::make_pair(&levelChars, level)})
            for (const TShape& shape : kShapes) {
                TLostSeparators::TOption option;
                if (!differs || !ShapedWithLostSeparators(*read, spanWords, shape, option) ||
                    !Exists(option.Text, shape.Check))
                    continue;
                if (std::none_of(site.Options.begin(), site.Options.end(),
                                 [&](const TLostSeparators::TOption& o) { return o.Text == option.Text; })) {
                    option.Receipt = shape.Receipt;
                    readAt(option);
                    site.Options.push_back(option);
                }
            }
        if (site.Options.empty()) continue;
        site.First = i;
        site.Count = count;
        found.push_back(std::move(site));
    }
    return found;
}

// A further reading as it is weighed against a site's options: blanks, and
// the marks before its first digit and after its last, left out (marks of
// the neighbouring words the box's margin takes in stand there; every
// shape starts and ends with a digit).
std::u16string DigitsAndSeparators(const std::u16string& reading) {
    std::u16string text;
    for (char16_t c : reading)
        if (c != u' ' && (IsDigit(c) || !text.empty())) text += c;
    while (!text.empty() && !IsDigit(text.back())) text.pop_back();
    return text;
}

// The option of site that some further reading gives exactly, or -1.
int ConfirmedSeparators(const TLostSeparators& site, const std::vector<std::u16string>& again) {
    for (const std::u16string& reading : again) {
        const std::u16string text = DigitsAndSeparators(reading);
        for (size_t k = 0; k < site.Options.size(); ++k)
            if (site.Options[k].Text.compare(0, site.Options[k].Length, text) == 0) return static_cast<int>(k);
    }
    return -1;
}

// True when text, as long as option o, differs from o's text at one place
// alone (place).
bool DiffersAtOnePlace(const std::u16string& text, const TLostSeparators::TOption& o, size_t& place) {
    if (text.size() != o.Length) return false;
    size_t differ = 0;
    for (size_t p = 0; p < o.Length; ++p) {
        if (text[p] == o.Text[p]) continue;
        ++differ;
        place = p;
    }
    return differ == 1;
}

// An option of site whose every digit and every separator but one some
// further reading gives as it stands, that one a stop the words read as a
// stop and the reading as another separator ("12.34.56:78.90-12" for
// "12.34.56.78." "90" "12"): the option's place, and the place of the text
// of its stop (at). -1 when there is none.
int ConfirmedButOneStop(const TLostSeparators& site, const std::vector<std::u16string>& again, size_t& at) {
    for (const std::u16string& reading : again) {
        const std::u16string text = DigitsAndSeparators(reading);
        for (size_t k = 0; k < site.Options.size(); ++k) {
            const TLostSeparators::TOption& o = site.Options[k];
            size_t place = 0;
            if (DiffersAtOnePlace(text, o, place) && o.Text[place] == u'.' && IsSeparatorMark(text[place]) &&
                o.ReadAt[place].first != TLostSeparators::kWritten) {
                at = place;
                return static_cast<int>(k);
            }
        }
    }
    return -1;
}

// An option of site whose every digit and every separator but one some
// further reading gives as it stands, that one a stop the words lost in
// the blank between two of them, a digit on each side, and the reading
// gives as another separator ("12,34.56.78.90-12" for "12" "34.56.78.90-12"):
// the option's place, and the word of the span the blank follows (word).
// -1 when there is none.
int ConfirmedButOneLostStop(const TLostSeparators& site, const std::vector<std::u16string>& again,
                            size_t& word) {
    constexpr size_t kWritten = TLostSeparators::kWritten;
    for (const std::u16string& reading : again) {
        const std::u16string text = DigitsAndSeparators(reading);
        for (size_t k = 0; k < site.Options.size(); ++k) {
            const TLostSeparators::TOption& o = site.Options[k];
            size_t place = 0;
            if (!DiffersAtOnePlace(text, o, place) || place == 0 || place + 1 >= o.Length ||
                o.Text[place] != u'.' || !IsSeparatorMark(text[place]) || o.ReadAt[place].first != kWritten ||
                !IsDigit(o.Text[place - 1]) || !IsDigit(o.Text[place + 1]))
                continue;
            const std::pair<size_t, size_t> before = o.ReadAt[place - 1], after = o.ReadAt[place + 1];
            if (before.first == kWritten || after.first != before.first + 1 || after.second != 0) continue;
            word = before.first;
            return static_cast<int>(k);
        }
    }
    return -1;
}

// The fewest digits of each of the two runs a lost slash is looked for
// between: a date's and a time's groups of two never enter.
constexpr size_t kFewestDigitsBesideASlash = 3;

// The places of the line, from word first on, where a slash may have been
// lost between two runs of digits of three or more each: the words first
// and first+1, then word first alone, each with the words' text with the
// slash written where it may have stood. Two words of digits alone stand
// as far apart as a separator puts them, the centre of the first's last
// digit from that of the second's first 1.3 to 2.3 times their pitch
// (PitchAcross), with a gap narrower than one and a half x-heights
// between their boxes ("123456" "2024"). One word of digits alone shows
// the room a separator leaves (RoomBefore) between two of its digits and
// nowhere else ("2024123456"), or before and after one digit whose box
// took the separator in, which leaves the slash on either side of it. A
// number printed without a separator shows no such room. Words whose
// symbols do not map onto their text, and words with a word with a digit
// close beside them (pieces of one number of another shape), are not
// looked at.
std::vector<TLostSeparators> RunsThatMayHaveLostASlash(const std::vector<TOcrWord>& words,
                                                       const std::vector<std::u16string>& texts, double xHeight,
                                                       size_t first) {
    std::vector<TLostSeparators> found;
    const size_t n = std::min(words.size(), texts.size());
    auto digitsAlone = [&](size_t i) {
        return i < n && texts[i].size() >= kFewestDigitsBesideASlash && words[i].Symbols.size() == texts[i].size() &&
               std::all_of(texts[i].begin(), texts[i].end(), IsDigit);
    };
    auto close = [&](size_t a, size_t b) { return words[b].Left - words[a].Right < 1.5 * xHeight; };
    auto numberBeside = [&](size_t from, size_t count) {
        auto digit = [&](size_t i) { return std::any_of(texts[i].begin(), texts[i].end(), IsDigit); };
        return (from > 0 && close(from - 1, from) && digit(from - 1)) ||
               (from + count < n && close(from + count - 1, from + count) && digit(from + count));
    };
    // The site of words first..first+count-1 (their characters one after
    // another), an option for each place the slash may stand before.
    auto site = [&](size_t count, const std::vector<size_t>& places) {
        TLostSeparators s;
        s.First = first;
        s.Count = count;
        for (const size_t at : places) {
            TLostSeparators::TOption o;
            size_t p = 0;
            for (size_t k = first; k < first + count; ++k)
                for (size_t j = 0; j < texts[k].size(); ++j, ++p) {
                    if (p == at) {
                        o.Text += u'/';
                        o.From.push_back(TLostSeparators::kWritten);
                        o.ReadAt.push_back({TLostSeparators::kWritten, TLostSeparators::kWritten});
                    }
                    o.Text += texts[k][j];
                    o.From.push_back(p);
                    o.ReadAt.push_back({k - first, j});
                }
            o.Length = o.Text.size();
            o.Faults = 1;
            s.Options.push_back(std::move(o));
        }
        return s;
    };
    if (!digitsAlone(first)) return found;
    const TOcrWord& w = words[first];
    const size_t digits = texts[first].size();
    if (digitsAlone(first + 1) && close(first, first + 1) && !numberBeside(first, 2)) {
        const int pitch2 = PitchAcross({&w, &words[first + 1]}), across = CentresAcross(w, words[first + 1]);
        if (pitch2 > 0 && 10 * across >= 13 * pitch2 && 10 * across <= 23 * pitch2)
            found.push_back(site(2, {digits}));
    }
    if (digits >= 2 * kFewestDigitsBesideASlash && !numberBeside(first, 1)) {
        std::vector<size_t> rooms, places;
        for (size_t k = 1; k < digits; ++k)
            if (RoomBefore(w, k)) rooms.push_back(k);
        const bool onePlace = rooms.size() == 1 || (rooms.size() == 2 && rooms[1] == rooms[0] + 1);
        for (const size_t k : rooms)
            if (onePlace && k >= kFewestDigitsBesideASlash && digits - k >= kFewestDigitsBesideASlash)
                places.push_back(k);
        if (!places.empty()) found.push_back(site(1, places));
    }
    return found;
}

// True when option o of a receipt number's site, its words from first on,
// holds faults and every one is a stop read as two marks or as another
// mark between two digits of a word, where stopAlone finds a stop's ink
// alone there.
bool StopFaultsInked(const TLostSeparators::TOption& o, size_t first,
                     const std::function<bool(size_t word, size_t at, size_t marks)>& stopAlone) {
    if (!o.Receipt || o.Faults < 1 || static_cast<size_t>(o.Faults) != o.DoubledStops.size() + o.MisreadStops.size())
        return false;
    for (const auto& d : o.DoubledStops)
        if (!stopAlone(first + d.first, d.second, 2)) return false;
    for (const auto& m : o.MisreadStops)
        if (!stopAlone(first + m.first, m.second, 1)) return false;
    return true;
}

// The option of a site RunsThatMayHaveLostASlash found that some further
// reading gives exactly, or -1: the same digits with the slash between
// them, no blank and no other mark among them (the marks and letters of
// the neighbouring words the box's margin takes in, before the first digit
// and after the last, left out).
int SlashBetweenRuns(const TLostSeparators& site, const std::vector<std::u16string>& again) {
    for (const std::u16string& reading : again) {
        const auto from = std::find_if(reading.begin(), reading.end(), IsDigit);
        const auto to = std::find_if(reading.rbegin(), reading.rend(), IsDigit).base();
        if (from >= to) continue;
        const std::u16string text(from, to);
        for (size_t k = 0; k < site.Options.size(); ++k)
            if (site.Options[k].Text == text) return static_cast<int>(k);
    }
    return -1;
}

// The site of a month of one digit and its year that lost the slash
// between them, from word first on: word first one digit, a month 1 to 9,
// and the next word four digits, a year 19.. or 20.., standing as far apart
// as a slash puts them (the centres of the month and the year's first
// digit 1.3 to 2.3 times the year's pitch apart, a gap narrower than one
// and a half x-heights), with no word with a digit close beside the two.
// A blank printed there stands them as far apart: only the page's ink
// (a slash's stroke in the blank) and a further reading tell them apart.
// Empty where the words are no such pair.
std::vector<TLostSeparators> MonthThatMayHaveLostASlash(const std::vector<TOcrWord>& words,
                                                        const std::vector<std::u16string>& texts, double xHeight,
                                                        size_t first) {
    std::vector<TLostSeparators> found;
    const size_t n = std::min(words.size(), texts.size());
    if (first + 1 >= n) return found;
    const std::u16string &month = texts[first], &year = texts[first + 1];
    const TOcrWord &a = words[first], &b = words[first + 1];
    if (month.size() != 1 || month[0] < u'1' || month[0] > u'9' || a.Symbols.size() != 1 || year.size() != 4 ||
        b.Symbols.size() != 4 || !YearAt(year, 0))
        return found;
    auto close = [&](size_t l, size_t r) { return words[r].Left - words[l].Right < 1.5 * xHeight; };
    auto digit = [&](size_t i) { return std::any_of(texts[i].begin(), texts[i].end(), IsDigit); };
    if (!close(first, first + 1) || (first > 0 && close(first - 1, first) && digit(first - 1)) ||
        (first + 2 < n && close(first + 1, first + 2) && digit(first + 2)))
        return found;
    const int pitch2 = PitchAcross({&b}), across = CentresAcross(a, b);
    if (pitch2 <= 0 || 10 * across < 13 * pitch2 || 10 * across > 23 * pitch2) return found;
    TLostSeparators site;
    site.First = first;
    site.Count = 2;
    TLostSeparators::TOption o;
    o.Text = month + u'/' + year;
    o.From = {0, TLostSeparators::kWritten, 1, 2, 3, 4};
    o.ReadAt = {{0, 0}, {TLostSeparators::kWritten, TLostSeparators::kWritten}, {1, 0}, {1, 1}, {1, 2}, {1, 3}};
    o.Length = o.Text.size();
    o.Faults = 1;
    site.Options.push_back(std::move(o));
    found.push_back(std::move(site));
    return found;
}

}  // namespace

std::vector<TRestoredWord> RestoreLostSeparators(
    const std::vector<TOcrWord>& words, const std::vector<std::u16string>& texts,
    const std::vector<std::u16string>& rivals, double xHeight,
    const std::function<std::vector<std::u16string>(size_t first, size_t count)>& readAgain,
    const std::function<bool(size_t word, size_t at, size_t marks)>& stopAlone,
    const std::function<bool(size_t word)>& stopInBlank, const std::function<bool(size_t word)>& slashInBlank) {
    std::vector<TRestoredWord> out;
    size_t next = 0;
    auto keep = [&](size_t upTo) {
        for (; next < upTo && next < texts.size(); ++next)
            out.push_back({next, 1, texts[next], next < rivals.size() ? rivals[next] : std::u16string()});
    };
    for (size_t first = 0; first < words.size() && first < texts.size();) {
        int pick = -1;
        std::vector<TLostSeparators> sites = FindLostSeparators(words, texts, rivals, xHeight, first);
        auto at = sites.begin();
        for (; at != sites.end() && pick < 0; ++at) {
            const std::vector<std::u16string> again = readAgain(at->First, at->Count);
            pick = ConfirmedSeparators(*at, again);
            // The one separator a reading gives otherwise, a stop where the
            // page shows a stop's ink alone.
            size_t stop = 0;
            const int butOne = pick < 0 && stopAlone ? ConfirmedButOneStop(*at, again, stop) : -1;
            if (butOne >= 0) {
                const std::pair<size_t, size_t> read = at->Options[static_cast<size_t>(butOne)].ReadAt[stop];
                if (stopAlone(at->First + read.first, read.second, 1)) pick = butOne;
            }
            // The one separator a reading gives otherwise, a stop lost in a
            // blank where the page shows a stop's ink alone.
            size_t blank = 0;
            const int butLost = pick < 0 && stopInBlank ? ConfirmedButOneLostStop(*at, again, blank) : -1;
            if (butLost >= 0 && stopInBlank(at->First + blank)) pick = butLost;
            // A stop read as two marks, its one fault, where the page shows
            // a stop's ink alone there.
            for (size_t k = 0; k < at->Options.size() && pick < 0 && stopAlone; ++k) {
                const TLostSeparators::TOption& o = at->Options[k];
                if (o.Faults == 1 && o.DoubledStops.size() == 1 &&
                    stopAlone(at->First + o.DoubledStops[0].first, o.DoubledStops[0].second, 2))
                    pick = static_cast<int>(k);
            }
            // A receipt number whose every fault is a stop read as two
            // marks or as another mark, where the page shows a stop's ink
            // alone at each.
            for (size_t k = 0; k < at->Options.size() && pick < 0 && stopAlone; ++k)
                if (StopFaultsInked(at->Options[k], at->First, stopAlone)) pick = static_cast<int>(k);
        }
        const TLostSeparators* chosen = pick >= 0 ? &*(at - 1) : nullptr;
        // The first of the sites of a lost slash whose slash a further
        // reading gives, where the page shows its stroke when ink asks it.
        auto slashFrom = [&](const std::vector<TLostSeparators>& found, const std::function<bool(size_t)>& ink) {
            for (auto s = found.begin(); s != found.end() && !chosen; ++s) {
                if (ink && !ink(s->First)) continue;
                pick = SlashBetweenRuns(*s, readAgain(s->First, s->Count));
                if (pick >= 0) chosen = &*s;
            }
        };
        // A slash lost between two runs of digits, no shape of the
        // vocabulary there.
        const std::vector<TLostSeparators> slashes =
            chosen ? std::vector<TLostSeparators>() : RunsThatMayHaveLostASlash(words, texts, xHeight, first);
        slashFrom(slashes, {});
        // A month of one digit and its year, the slash between them lost:
        // the page must show a slash's stroke in the blank.
        const std::vector<TLostSeparators> months = chosen || !slashInBlank
                                                        ? std::vector<TLostSeparators>()
                                                        : MonthThatMayHaveLostASlash(words, texts, xHeight, first);
        slashFrom(months, slashInBlank);
        if (!chosen) {
            ++first;
            continue;
        }
        const TLostSeparators& site = *chosen;
        first += site.Count;
        keep(site.First);
        std::u16string all;
        bool withRivals = true;
        for (size_t k = site.First; k < site.First + site.Count; ++k) {
            withRivals = withRivals && k < rivals.size() && rivals[k].size() == texts[k].size();
            if (withRivals) all += rivals[k];
        }
        const TLostSeparators::TOption& option = site.Options[static_cast<size_t>(pick)];
        TRestoredWord w{site.First, site.Count, option.Text, {}};
        if (withRivals)
            for (const size_t from : option.From) w.Rivals += from == TLostSeparators::kWritten ? char16_t(0) : all[from];
        out.push_back(std::move(w));
        next = site.First + site.Count;
    }
    keep(texts.size());
    return out;
}

namespace {

// Labels a word the documents print stands one misreading from, with those
// words: a word one misreading from the printed word, or the printed word
// itself, is left as read even when a further reading gives the label (the
// printed word shown); a word further from it may be the label misread
// ("Pericdo" for "Período", no "Period").
struct TNearPrinted {
    const char16_t* Label;
    std::vector<const char16_t*> Printed;
};

const TNearPrinted kNearPrintedWords[] = {
    {u"PERÍODO", {u"PERIOD"}},
    {u"COMPETÊNCIA", {u"COMPETÊNCIAS"}},
    {u"ENTREGA", {u"ENTREGUE"}},
    {u"CONTROLE", {u"CONTROL"}},
    {u"DOCUMENTOS", {u"DOCUMENTS"}},
    {u"SOCIEDADES", {u"SOCIEDADE"}},
    {u"ESOCIAL", {u"SOCIAL", u"ESPECIAL"}},
};

// The fewest letters of a label a misread word is read as: shorter ones
// stand a misreading from too many words of the language.
constexpr size_t kShortestMisreadLabel = 6;

// The fewest letters of a name (kNames) a misread word is read as. A name
// is no word of the language, and the documents print it in capitals: a
// name shorter than kShortestMisreadLabel is read only where the further
// reading gives it in capitals ("DCTE MENSAL" reads "DCTF MENSAL").
constexpr size_t kShortestMisreadName = 4;

// True when word reads as label with one letter of it read as one or two
// others, or two of its letters read as one (texts folded).
bool OneMisreadingApart(const std::u16string& word, const std::u16string& label) {
    if (word == label) return false;
    const size_t n = word.size(), m = label.size();
    size_t head = 0, tail = 0;
    while (head < n && head < m && word[head] == label[head]) ++head;
    while (tail < n - head && tail < m - head && word[n - 1 - tail] == label[m - 1 - tail]) ++tail;
    const size_t read = n - head - tail, printed = m - head - tail;
    return (printed == 1 && read <= 2) || (printed == 2 && read == 1) || (printed == 0 && read == 1);
}

// The fewest letters of a label a word two misread letters from is read
// as: no word of the language stands two such letters from one so long.
constexpr size_t kShortestTwiceMisreadLabel = 8;

// Letters (folded) the engine takes for one another in print: an open bowl
// for a closed one ("c", "e", "o"), a stem with a bowl for another ("h",
// "b"), a crossed stem for another ("t", "f"), a bare stem ("l", "I").
bool OftenMisreadAs(char16_t a, char16_t b) {
    static const char16_t pairs[][2] = {{u'C', u'O'}, {u'C', u'E'}, {u'E', u'O'},
                                        {u'H', u'B'}, {u'T', u'F'}, {u'I', u'L'}};
    for (const auto& p : pairs)
        if ((a == p[0] && b == p[1]) || (a == p[1] && b == p[0])) return true;
    return false;
}

// True when word reads as label with two of its letters each read as a
// letter the engine often takes it for (texts folded): "CHSERVACOES" for
// "OBSERVACOES", "PROTOCCIO" for "PROTOCOLO".
bool TwoLettersMisreadApart(const std::u16string& word, const std::u16string& label) {
    if (word.size() != label.size()) return false;
    int misread = 0;
    for (size_t k = 0; k < word.size(); ++k) {
        if (word[k] == label[k]) continue;
        if (!OftenMisreadAs(word[k], label[k]) || ++misread > 2) return false;
    }
    return misread == 2;
}

// The pieces of print the engine reads as marks or letters that look like
// them, each as printed and as read (folded): a "J" as a bracket, an "F"
// as an "E", an "I" as an exclamation mark or a bar (or both, its dot and
// its stem apart), "ri" as an "n", "ni" as an "m" (the i's stem taken for
// the third leg), "cr" as "cn", and the letters
// OftenMisreadAs takes for one another. An "E" read as "F" is not taken:
// a long label with two of them ("OBSFRVAÇÕFS") stays as read.
struct TLookAlike {
    const char16_t* Printed;
    const char16_t* Read;
};

const TLookAlike kLookAlikes[] = {
    {u"J", u")"},  {u"F", u"E"},  {u"I", u"!"}, {u"I", u"|"}, {u"I", u"!|"}, {u"I", u"|!"},
    {u"RI", u"N"}, {u"NI", u"M"}, {u"CR", u"CN"}, {u"C", u"O"}, {u"O", u"C"}, {u"C", u"E"}, {u"E", u"C"},  {u"E", u"O"},
    {u"O", u"E"},  {u"H", u"B"},  {u"B", u"H"},  {u"T", u"F"}, {u"F", u"T"}, {u"I", u"L"},  {u"L", u"I"},
};

// Pieces of print the engine takes for others in small print, taken only
// for a word of a label phrase whose other words are read as printed
// (ReadLabelWordsOfPhrases): an "E" whose middle arm ran into the stem, read
// as an "F", and "ri" read as an "r", the "i" lost against the "r"'s arm.
const TLookAlike kPhraseLookAlikes[] = {
    {u"E", u"F"},
    {u"RI", u"R"},
};

// The marks a word read with look-alikes may hold for letters.
bool LookAlikeMark(char16_t c) { return c == u'!' || c == u'|' || c == u')'; }

// The fewest look-alikes (kLookAlikes, and kPhraseLookAlikes as well where
// inPhrase) that make the printed word read as word, the other letters read
// as printed (texts folded); more than the word's length where none do.
size_t LookAlikesApart(const std::u16string& word, const std::u16string& printed, bool inPhrase = false) {
    const size_t n = word.size(), m = printed.size(), none = n + m + 1;
    // fewest[i][j]: printed[0..i) read as word[0..j).
    std::vector<std::vector<size_t>> fewest(m + 1, std::vector<size_t>(n + 1, none));
    fewest[0][0] = 0;
    for (size_t i = 0; i <= m; ++i)
        for (size_t j = 0; j <= n; ++j) {
            const size_t at = fewest[i][j];
            if (at == none) continue;
            if (i < m && j < n && printed[i] == word[j]) fewest[i + 1][j + 1] = std::min(fewest[i + 1][j + 1], at);
            auto take = [&](const TLookAlike& l) {
                const std::u16string_view p = l.Printed, r = l.Read;
                if (printed.compare(i, p.size(), p) != 0 || word.compare(j, r.size(), r) != 0) return;
                size_t& to = fewest[i + p.size()][j + r.size()];
                to = std::min(to, at + 1);
            };
            for (const TLookAlike& l : kLookAlikes) take(l);
            if (inPhrase)
                for (const TLookAlike& l : kPhraseLookAlikes) take(l);
        }
    return fewest[m][n];
}

// The labels and names, each as held (capitals with accents) and folded,
// whether a word one misreading from it may be read as it, and the printed
// words (folded) near it.
struct TMisreadTarget {
    std::u16string Label, Folded;
    bool Name = false;
    bool Readable = false;
    std::vector<std::u16string> NearPrinted;

    // True when a word (folded) stands near enough to be read as it: one
    // misreading from it, or two misread letters from a long label.
    bool Near(const std::u16string& word) const {
        return OneMisreadingApart(word, Folded) ||
               (!Name && Folded.size() >= kShortestTwiceMisreadLabel && TwoLettersMisreadApart(word, Folded));
    }
};

const std::vector<TMisreadTarget>& MisreadTargets() {
    static const std::vector<TMisreadTarget> targets = [] {
        std::vector<TMisreadTarget> t;
        for (const char16_t* label : kLabels) t.push_back({label, FoldedText(label), false, false, {}});
        for (const char16_t* name : kNames) t.push_back({name, FoldedText(name), true, false, {}});
        for (TMisreadTarget& a : t) {
            for (const TNearPrinted& p : kNearPrintedWords)
                if (a.Label == p.Label)
                    for (const char16_t* w : p.Printed) a.NearPrinted.push_back(FoldedText(w));
            a.Readable = a.Folded.size() >= (a.Name ? kShortestMisreadName : kShortestMisreadLabel) &&
                         std::none_of(t.begin(), t.end(),
                                      [&](const TMisreadTarget& b) { return OneMisreadingApart(b.Folded, a.Folded); });
        }
        return t;
    }();
    return targets;
}

// Where the label proper of a word's text starts and ends: the quotes,
// brackets and stops around it left out, and a hyphen the engine took into
// the word after it ("DAPt-" for "DAPI -").
struct TLabelPlace {
    size_t From = 0, To = 0;
};

TLabelPlace LabelPlace(const std::u16string& text) {
    TLabelPlace p{0, text.size()};
    while (p.From < p.To && LeadingMark(text[p.From])) ++p.From;
    if (p.From == 0 && p.To >= 2 && ClosingQuote(text[p.To - 1])) --p.To;
    while (p.To > p.From && (TrailingMark(text[p.To - 1]) || text[p.To - 1] == u'-')) --p.To;
    return p;
}

// The reading's letters from its first to its last: the marks the box's
// margin takes in around the word left out.
std::u16string LettersOf(const std::u16string& reading) {
    size_t from = 0, to = reading.size();
    while (from < to && !IsLetter(reading[from])) ++from;
    while (to > from && !IsLetter(reading[to - 1])) --to;
    return reading.substr(from, to - from);
}

// The label or name word (folded) stands look-alikes from, as held, or
// empty: one look-alike (LookAlikesApart) from it, or two from a label of
// eight letters or more, and from no other label or name; a label of fewer
// than six letters or a name of fewer than four is never taken, nor one
// whose printed neighbours (kNearPrintedWords) the word stands as near.
// Each look-alike is a piece of print the engine is known to take for the
// other, so the one label it leads to is the label misread even where
// another stands one misreading of any kind from the word ("DIRE" is
// "DIRF", not "DIRBI").
std::u16string LookAlikeLabelOf(const std::u16string& folded) {
    const TMisreadTarget* near = nullptr;
    for (const TMisreadTarget& t : MisreadTargets()) {
        const size_t allowed = !t.Name && t.Folded.size() >= kShortestTwiceMisreadLabel ? 2 : 1;
        if (LookAlikesApart(folded, t.Folded) > allowed) continue;
        if (near) return {};
        near = &t;
    }
    if (!near || near->Folded.size() < (near->Name ? kShortestMisreadName : kShortestMisreadLabel)) return {};
    for (const std::u16string& printed : near->NearPrinted)
        if (printed == folded || OneMisreadingApart(folded, printed) || LookAlikesApart(folded, printed) <= 1) return {};
    return near->Label;
}

// True when word (the label's letters, accents folded) holds a letter with
// an accent or a cedilla where the label prints the letter bare: a speck
// above or below the print read as the mark ("Insçrição" for "Inscrição").
// The label's own marks missed are no misreading of this kind.
bool MarkOverBareLetter(const std::u16string& word, const std::u16string& label) {
    if (word.size() != label.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (Capital(word[k]) != Folded(word[k]) && label[k] == Folded(label[k])) return true;
    return false;
}

}  // namespace

std::u16string MisreadLabelOf(const std::u16string& text) {
    const TLabelPlace place = LabelPlace(text);
    const std::u16string word = text.substr(place.From, place.To - place.From);
    if (word.size() < kShortestMisreadName ||
        !std::all_of(word.begin(), word.end(),
                     [](char16_t c) { return IsLetter(c) || c == u'-' || c == u'/' || LookAlikeMark(c); }))
        return {};
    const std::u16string folded = FoldedText(word);
    for (const TMisreadTarget& t : MisreadTargets())
        if (t.Folded == folded) return t.Readable && MarkOverBareLetter(word, t.Label) ? t.Label : std::u16string();
    if (std::none_of(word.begin(), word.end(), LookAlikeMark)) {
        const TMisreadTarget* near = nullptr;
        bool one = true;
        for (const TMisreadTarget& t : MisreadTargets()) {
            if (!t.Near(folded)) continue;
            one = near == nullptr;
            if (!one) break;
            near = &t;
        }
        if (one && near) {
            if (!near->Readable) return {};
            for (const std::u16string& printed : near->NearPrinted)
                if (printed == folded || OneMisreadingApart(folded, printed)) return {};
            return near->Label;
        }
    }
    return IsLetter(word.front()) ? LookAlikeLabelOf(folded) : std::u16string();
}

namespace {

// Whether a word (folded) is a label or a name of its own: such a word
// stays as read.
bool IsMisreadTarget(const std::u16string& folded) {
    return std::any_of(MisreadTargets().begin(), MisreadTargets().end(),
                       [&](const TMisreadTarget& t) { return t.Folded == folded; });
}

// True when the word, the quotes, brackets and stops around it aside, is a
// label or a name as read: it stays as read.
bool IsLabelAsRead(const std::u16string& text) {
    const TLabelPlace place = LabelPlace(text);
    return IsMisreadTarget(FoldedText(text.substr(place.From, place.To - place.From)));
}

// The label a word stands one misreading from once one of its letters is
// read as another the engine offered for it at kDoubt or more (w, the
// word's symbols as the engine read them, spelling text): the one label
// all such readings lead to, or empty. "CNES:", the E offering "P" at 82,
// is "CNPS:", one letter from "CNPJ:".
std::u16string OfferedThenMisreadLabelOf(const std::u16string& text, const TOcrWord& w) {
    if (!Simple(w) || BestText(w) != text || IsLabelAsRead(text)) return {};
    const TLabelPlace place = LabelPlace(text);
    std::u16string found;
    for (size_t k = place.From; k < place.To; ++k) {
        if (!IsLetter(text[k])) continue;
        for (const TOcrChoice& a : w.Symbols[k].Alternatives) {
            const char16_t c = One(a.Text);
            if (!IsLetter(c) || Folded(c) == Folded(text[k]) || a.Score < kDoubt) continue;
            std::u16string offered = text;
            offered[k] = c;
            const std::u16string label = MisreadLabelOf(offered);
            if (label.empty()) continue;
            if (!found.empty() && found != label) return {};
            found = label;
        }
    }
    return found;
}

// The label or name a word is, as read, once a run of two or three of its
// letters crammed into the room of one is read as one of them (w, the
// word's symbols as the engine read them, spelling text): each box of the
// run touching or overlapping the one before it, or one column past it
// where another box of the run overlaps the one before it (the cut's seam
// between two pieces of a glyph whose other pieces lie over one another),
// the run together no wider than 1.25 times the word's other letters (two
// of them at least, the median). Printed letters stand side by side, each
// in its own room; a glyph the engine cut into pieces gives boxes over one
// another ("DEFEAT", the F of "DFAT" read "EFE" in 17 pixels among letters
// 22 wide; or in 21 among letters 29 wide, the first E a column short of
// the F). The one label all such readings make, or empty.
std::u16string CrammedRunLabelOf(const std::u16string& text, const TOcrWord& w) {
    if (!Simple(w) || BestText(w) != text || IsLabelAsRead(text)) return {};
    const TLabelPlace place = LabelPlace(text);
    std::u16string found;
    for (size_t k = place.From; k < place.To; ++k)
        for (size_t m = 2; m <= 3 && k + m <= place.To; ++m) {
            bool crammed = true, seam = false, over = false;
            for (size_t j = k; j < k + m && crammed; ++j) {
                crammed = IsLetter(text[j]) && (j == k || w.Symbols[j].Left <= w.Symbols[j - 1].Right + 1);
                seam = seam || (j > k && w.Symbols[j].Left > w.Symbols[j - 1].Right);
                over = over || (j > k && w.Symbols[j].Left < w.Symbols[j - 1].Right);
            }
            if (!crammed || (seam && !over)) continue;
            std::vector<int> widths;
            for (size_t j = place.From; j < place.To; ++j)
                if ((j < k || j >= k + m) && IsLetter(text[j])) widths.push_back(w.Symbols[j].Right - w.Symbols[j].Left);
            if (widths.size() < 2) continue;
            int left = w.Symbols[k].Left, right = w.Symbols[k].Right;
            for (size_t j = k; j < k + m; ++j) {
                left = std::min(left, w.Symbols[j].Left);
                right = std::max(right, w.Symbols[j].Right);
            }
            if (4 * (right - left) > 5 * MedianOf(widths)) continue;
            for (size_t j = k; j < k + m; ++j) {
                const std::u16string once =
                    text.substr(place.From, k - place.From) + text[j] + text.substr(k + m, place.To - k - m);
                const std::u16string folded = FoldedText(once);
                for (const TMisreadTarget& t : MisreadTargets()) {
                    if (t.Folded != folded) continue;
                    if (!found.empty() && found != t.Label) return {};
                    found = t.Label;
                }
            }
        }
    return found;
}

// True when two neighbouring letters of the word (its symbols w, the
// label's place in its text) may be one glyph cut in two: their boxes
// touching or overlapping, together no wider than 1.25 times the word's
// other letters (the median).
bool TwoLettersInTheRoomOfOne(const TOcrWord& w, const TLabelPlace& place) {
    for (size_t k = place.From; k + 1 < place.To; ++k) {
        if (w.Symbols[k + 1].Left > w.Symbols[k].Right) continue;
        std::vector<int> widths;
        for (size_t j = place.From; j < place.To; ++j)
            if (j != k && j != k + 1) widths.push_back(w.Symbols[j].Right - w.Symbols[j].Left);
        const int left = std::min(w.Symbols[k].Left, w.Symbols[k + 1].Left);
        const int right = std::max(w.Symbols[k].Right, w.Symbols[k + 1].Right);
        if (4 * (right - left) <= 5 * MedianOf(widths)) return true;
    }
    return false;
}

// The name a word of the name's length stands one misread letter from
// (w, the word's symbols as the engine read them, spelling text), where
// that name alone stands so near but is held back from MisreadLabelOf for
// standing a misreading from another name ("DIER": "DIEF", which stands a
// letter from "DIRF"), or empty. The word's letters must each stand in a
// room of their own: where two neighbouring boxes touch and together fit
// in 1.25 times the word's other letters (the median), one glyph may have
// been cut in two, and the word may be a shorter name read a letter longer
// ("DIF" read "DIEF"), so it is left as read.
std::u16string NearNameOf(const std::u16string& text, const TOcrWord& w) {
    if (!Simple(w) || BestText(w) != text || IsLabelAsRead(text)) return {};
    const TLabelPlace place = LabelPlace(text);
    const std::u16string word = text.substr(place.From, place.To - place.From);
    if (word.size() < kShortestMisreadName || !std::all_of(word.begin(), word.end(), IsLetter)) return {};
    const std::u16string folded = FoldedText(word);
    const TMisreadTarget* near = nullptr;
    for (const TMisreadTarget& t : MisreadTargets()) {
        if (!t.Near(folded)) continue;
        if (near) return {};
        near = &t;
    }
    if (!near || !near->Name || near->Readable || near->Folded.size() != folded.size()) return {};
    for (const std::u16string& printed : near->NearPrinted)
        if (printed == folded || OneMisreadingApart(folded, printed)) return {};
    return TwoLettersInTheRoomOfOne(w, place) ? std::u16string() : near->Label;
}

// True when a name of the documents of four letters or more, as long as
// the word's letters (text, spelt by w, the word's symbols as the engine
// read them), begins with the word's first letter and differs from it in
// no more than two letters (folded), one of them a letter for which the
// engine offered the name's at kDoubt or more, the word being no label or
// name as read and its letters each in a room of their own: a title's name
// two letters misread ("Dizr", the r offering "F", for "DIEF"), which only
// further readings that all give the name may write. Where two letters fit
// in the room of one, the word may be a shorter name with one glyph cut in
// two.
bool NameTwoLettersOff(const std::u16string& text, const TOcrWord& w) {
    if (!Simple(w) || BestText(w) != text || IsLabelAsRead(text)) return false;
    const TLabelPlace place = LabelPlace(text);
    const std::u16string word = text.substr(place.From, place.To - place.From);
    if (word.size() < kShortestMisreadName || !std::all_of(word.begin(), word.end(), IsLetter)) return false;
    const std::u16string folded = FoldedText(word);
    const bool near = std::any_of(MisreadTargets().begin(), MisreadTargets().end(), [&](const TMisreadTarget& t) {
        if (!t.Name || t.Folded.size() != folded.size() || t.Folded[0] != folded[0]) return false;
        size_t differ = 0;
        bool offered = false;
        for (size_t k = 0; k < folded.size(); ++k) {
            if (folded[k] == t.Folded[k]) continue;
            ++differ;
            for (const TOcrChoice& a : w.Symbols[place.From + k].Alternatives)
                offered = offered || (One(a.Text) && Folded(One(a.Text)) == t.Folded[k] && a.Score >= kDoubt);
        }
        return differ <= 2 && offered;
    });
    return near && !TwoLettersInTheRoomOfOne(w, place);
}

// The name of the word's length (text, as read) that every further
// reading gives exactly, in capitals, the marks the box's margin takes in
// left out; two readings at least. Empty when they differ, give no name,
// or give one further than two letters from the word.
std::u16string NameEveryReadingGives(const std::u16string& text, const std::vector<std::u16string>& readings) {
    if (readings.size() < 2) return {};
    const TLabelPlace place = LabelPlace(text);
    const std::u16string folded = FoldedText(text.substr(place.From, place.To - place.From));
    const std::u16string name = LettersOf(readings.front());
    for (const std::u16string& reading : readings)
        if (LettersOf(reading) != name) return {};
    const auto found = std::find_if(MisreadTargets().begin(), MisreadTargets().end(),
                                    [&](const TMisreadTarget& t) { return t.Name && t.Label == name; });
    if (found == MisreadTargets().end() || name.size() != folded.size()) return {};
    size_t differ = 0;
    for (size_t k = 0; k < folded.size(); ++k) differ += folded[k] != found->Folded[k];
    return differ <= 2 ? name : std::u16string();
}

}  // namespace

std::vector<std::u16string> ReadMisreadLabels(const std::vector<std::u16string>& texts,
                                              const std::function<std::vector<std::u16string>(size_t)>& readAgain,
                                              const std::vector<TOcrWord>& symbols) {
    std::vector<std::u16string> out = texts;
    for (size_t i = 0; i < texts.size(); ++i) {
        std::u16string label = MisreadLabelOf(texts[i]);
        if (label.empty() && i < symbols.size()) label = OfferedThenMisreadLabelOf(texts[i], symbols[i]);
        if (label.empty() && i < symbols.size()) label = CrammedRunLabelOf(texts[i], symbols[i]);
        if (label.empty() && i < symbols.size()) label = NearNameOf(texts[i], symbols[i]);
        const bool nameTwoOff = i < symbols.size() && NameTwoLettersOff(texts[i], symbols[i]);
        if (label.empty() && !nameTwoOff) continue;
        const std::vector<std::u16string> again = readAgain(i);
        bool written = false;
        for (const std::u16string& reading : again) {
            if (label.empty()) break;
            const std::u16string letters = LettersOf(reading);
            std::u16string capitals;
            for (char16_t c : letters) capitals += Capital(c);
            if (capitals != label) continue;
            // A short name only as printed, in capitals.
            if (label.size() < kShortestMisreadLabel && letters != label) continue;
            const TLabelPlace place = LabelPlace(texts[i]);
            out[i].replace(place.From, place.To - place.From, letters);
            written = true;
            break;
        }
        if (written || !nameTwoOff) continue;
        const std::u16string name = NameEveryReadingGives(texts[i], again);
        if (name.empty()) continue;
        const TLabelPlace place = LabelPlace(texts[i]);
        out[i].replace(place.From, place.To - place.From, name);
    }
    return out;
}

bool IsLabelWithStop(const std::u16string& text) {
    if (text.size() < 2 || (text.back() != u'.' && text.back() != u';')) return false;
    const std::u16string folded = FoldedText(text.substr(0, text.size() - 1));
    // The names of a taxpayer's numbers label them as well.
    static const std::u16string numbers[] = {u"CNPJ", u"CPF", u"CNPJ/CPF", u"IE"};
    return std::any_of(MisreadTargets().begin(), MisreadTargets().end(),
                       [&](const TMisreadTarget& t) { return !t.Name && t.Folded == folded; }) ||
           std::any_of(std::begin(numbers), std::end(numbers), [&](const std::u16string& n) { return n == folded; });
}

std::u16string LabelColonReadAgain(const std::u16string& text, const std::vector<std::u16string>& again) {
    if (!IsLabelWithStop(text) || again.size() < 2) return text;
    const std::u16string letters = FoldedText(text.substr(0, text.size() - 1));
    const bool semicolon = text.back() == u';';
    for (std::u16string reading : again) {
        // A semicolon already shows the colon's upper dot: a reading of the
        // line may take in a mark of the box's margin before the label and
        // read the glyph as the semicolon and then the colon (";:").
        if (semicolon) {
            size_t first = 0;
            while (first < reading.size() && !IsLetter(reading[first])) ++first;
            reading.erase(0, first);
            if (reading.size() >= 2 && reading.compare(reading.size() - 2, 2, u";:") == 0)
                reading.erase(reading.size() - 2, 1);
        }
        if (reading.size() != text.size() || reading.back() != u':' ||
            FoldedText(reading.substr(0, reading.size() - 1)) != letters)
            return text;
    }
    std::u16string out = text;
    out.back() = u':';
    return out;
}

namespace {

// A mark read between the words of a label phrase: a speck or a blank the
// engine took for a stop, comma, colon, semicolon or quote.
bool MarkInPhrase(char16_t c) {
    return c == u'.' || c == u',' || c == u':' || c == u';' || c == u'"' || c == u'\'' || c == 0x2018 ||
           c == 0x2019 || c == 0x201C || c == 0x201D;
}

// The runs of letters of text, each with where it starts, and whether
// everything between them is blanks and MarkInPhrase marks alone.
struct TLetterRuns {
    std::vector<std::pair<size_t, size_t>> Runs;   // from, length
    bool MarksBetween = false;                     // a mark between two runs
    bool Clean = true;                             // nothing else between them
};

TLetterRuns LetterRuns(const std::u16string& text) {
    TLetterRuns r;
    for (size_t k = 0; k < text.size();) {
        if (IsLetter(text[k])) {
            size_t to = k;
            while (to < text.size() && IsLetter(text[to])) ++to;
            r.Runs.push_back({k, to - k});
            k = to;
            continue;
        }
        if (!r.Runs.empty()) {
            // Between two runs only where a run follows.
            size_t next = k;
            while (next < text.size() && !IsLetter(text[next])) ++next;
            if (next < text.size()) {
                for (size_t j = k; j < next; ++j) {
                    if (MarkInPhrase(text[j])) r.MarksBetween = true;
                    else if (text[j] != u' ') r.Clean = false;
                }
            }
            k = next;
            continue;
        }
        ++k;
    }
    return r;
}

// The words of a phrase held in a table, parted by single blanks.
std::vector<std::u16string> PhraseWords(const std::u16string& phrase) {
    std::vector<std::u16string> words;
    for (size_t k = 0; k <= phrase.size();) {
        const size_t blank = std::min(phrase.find(u' ', k), phrase.size());
        words.push_back(phrase.substr(k, blank - k));
        k = blank + 1;
    }
    return words;
}

}  // namespace

std::vector<TRestoredWord> WithoutMarksInLabelPhrases(const std::vector<std::u16string>& texts) {
    static const std::vector<std::vector<std::u16string>> phrases = [] {
        std::vector<std::vector<std::u16string>> out;
        for (const char16_t* phrase : kLabelPhrases) out.push_back(PhraseWords(FoldedText(phrase)));
        return out;
    }();
    std::vector<TRestoredWord> out;
    for (size_t i = 0; i < texts.size();) {
        bool found = false;
        for (const std::vector<std::u16string>& phrase : phrases) {
            // The words i..i+count-1 joined by blanks; the phrase's words
            // with marks alone between them take up to twice as many.
            std::u16string joined;
            for (size_t count = 1; count <= 2 * phrase.size() && i + count <= texts.size(); ++count) {
                joined += (count > 1 ? u" " : u"") + texts[i + count - 1];
                const TLetterRuns r = LetterRuns(joined);
                if (r.Runs.empty() || r.Runs.size() > phrase.size() || !r.Clean) break;
                if (r.Runs.size() < phrase.size()) continue;
                bool same = true;
                for (size_t w = 0; w < phrase.size() && same; ++w)
                    same = FoldedText(joined.substr(r.Runs[w].first, r.Runs[w].second)) == phrase[w];
                // The last word of the phrase must end its word of the line.
                const size_t end = r.Runs.back().first + r.Runs.back().second;
                const size_t lastWordFrom = joined.size() - texts[i + count - 1].size();
                if (!same || !r.MarksBetween || end <= lastWordFrom) break;
                bool trailingLetters = false;
                for (size_t k = end; k < joined.size(); ++k) trailingLetters |= IsLetterOrDigit(joined[k]);
                if (trailingLetters) break;
                std::u16string text = joined.substr(0, r.Runs.front().first);
                for (size_t w = 0; w < phrase.size(); ++w)
                    text += (w ? u" " : u"") + joined.substr(r.Runs[w].first, r.Runs[w].second);
                text += joined.substr(end);
                out.push_back({i, count, text, {}});
                i += count;
                found = true;
                break;
            }
            if (found) break;
        }
        if (!found) {
            out.push_back({i, 1, texts[i], {}});
            ++i;
        }
    }
    return out;
}

namespace {

// The label phrases a word of which, misread, costs the field or the kind the
// phrase tells, each with the place of that word in it.
struct TPhraseLabelWord {
    const char16_t* Phrase;
    size_t Word;
};

const TPhraseLabelWord kPhraseLabelWords[] = {
    {u"INSCRIÇÃO MUNICIPAL", 0},
    {u"INSCRIÇÃO ESTADUAL", 0},
    {u"CONTÁBIL - ENTREGA - ECD", 4},
};

// A word of the line as a word of a phrase: its letters folded, the quotes,
// brackets and stops around them left out; a word of marks alone ("-") as
// it stands.
std::u16string AsPhraseWord(const std::u16string& text) {
    const TLabelPlace place = LabelPlace(text);
    if (place.To <= place.From) return text;
    return FoldedText(text.substr(place.From, place.To - place.From));
}

char16_t Small(char16_t c) { return IsCapital(c) ? static_cast<char16_t>(c + 32) : c; }

// The phrases of kPhraseLabelWords split into their words, held and
// folded, with the place of the label word in each.
struct TLabelPhrase {
    std::vector<std::u16string> Words, Folded;
    size_t At = 0;
};

const std::vector<TLabelPhrase>& LabelPhrases() {
    static const std::vector<TLabelPhrase> phrases = [] {
        std::vector<TLabelPhrase> out;
        for (const TPhraseLabelWord& p : kPhraseLabelWords) {
            TLabelPhrase phrase{PhraseWords(p.Phrase), {}, p.Word};
            for (const std::u16string& w : phrase.Words) phrase.Folded.push_back(FoldedText(w));
            out.push_back(phrase);
        }
        return out;
    }();
    return phrases;
}

// Whether the words of phrase other than its label word stand around word
// i of a line of count words, foldedAt(k) giving word k as a phrase word
// (AsPhraseWord).
template <typename FoldedAt>
bool PhraseStandsAround(const TLabelPhrase& phrase, size_t i, size_t count, FoldedAt foldedAt) {
    if (phrase.At > i || i - phrase.At + phrase.Words.size() > count) return false;
    for (size_t k = 0; k < phrase.Words.size(); ++k)
        if (k != phrase.At && foldedAt(i - phrase.At + k) != phrase.Folded[k]) return false;
    return true;
}

// letters, read from symbols on (a word's, the engine's best), as want
// (held in capitals, as long): where they differ from it in exactly one
// letter and the engine offered want's letter there, in the case read, at
// kDoubt or more. Empty otherwise.
std::u16string OneOfferedLetterOff(const std::u16string& letters, const std::u16string& want, const TOcrSymbol* symbols) {
    size_t off = 0, at = 0;
    for (size_t k = 0; k < letters.size(); ++k)
        if (Folded(letters[k]) != Folded(want[k])) {
            ++off;
            at = k;
        }
    if (off != 1) return {};
    const char16_t letter = IsCapital(letters[at]) ? want[at] : Small(want[at]);
    if (ScoreOf(symbols[at], letter) < kDoubt) return {};
    std::u16string out = letters;
    out[at] = letter;
    return out;
}

// Word i of the line (the words as read so far) read as the label word of
// a phrase of kPhraseLabelWords where the phrase's other words stand around
// it read as printed, and its letters, the quotes and stops around them
// aside, are the label word's but for one the engine read as another while
// offering the label's letter, in the case read, at kDoubt or more. A word
// that is a label or a name itself stays as read, as does one that two
// phrases would read differently. Empty where it is not so read.
//
//   "Contábil" "-" "Entrega" "-" "ECO" (the O offering D at 93)  -> "ECD"
//   "Contábil" "-" "Entrega" "-" "ECO" (D offered at 0)          -> as read
std::u16string PhraseWordOffered(const TOcrWord& w, const std::vector<TOcrWordReading>& line, size_t i) {
    if (!Simple(w)) return {};
    const std::u16string read = BestText(w);
    const TLabelPlace place = LabelPlace(read);
    if (place.To <= place.From) return {};
    const std::u16string letters = read.substr(place.From, place.To - place.From);
    if (!std::all_of(letters.begin(), letters.end(), IsLetter)) return {};
    if (IsMisreadTarget(FoldedText(letters))) return {};
    std::u16string found;
    for (const TLabelPhrase& phrase : LabelPhrases()) {
        const std::u16string& want = phrase.Words[phrase.At];
        if (want.size() != letters.size() ||
            !PhraseStandsAround(phrase, i, line.size(), [&](size_t k) { return AsPhraseWord(line[k].Text); }))
            continue;
        const std::u16string as = OneOfferedLetterOff(letters, want, &w.Symbols[place.From]);
        if (as.empty()) continue;
        const std::u16string text = read.substr(0, place.From) + as + read.substr(place.To);
        if (!found.empty() && found != text) return {};
        found = text;
    }
    return found;
}

// The label word (held in capitals) written as the word was read: in
// capitals where it was read in capitals, else in small letters, its first
// a capital where the word's first was.
std::u16string InCaseOf(const std::u16string& label, const std::u16string& read) {
    if (std::all_of(read.begin(), read.end(), IsCapital)) return label;
    std::u16string out;
    for (char16_t c : label) out += Small(c);
    if (IsCapital(read.front())) out.front() = Capital(out.front());
    return out;
}

// The months' names as the documents print them, whole and cut to three
// letters (capitals with accents).
const char16_t* const kMonths[] = {
    u"JANEIRO", u"FEVEREIRO", u"MARÇO", u"ABRIL", u"MAIO", u"JUNHO", u"JULHO", u"AGOSTO", u"SETEMBRO",
    u"OUTUBRO", u"NOVEMBRO", u"DEZEMBRO", u"JAN", u"FEV", u"MAR", u"ABR", u"MAI", u"JUN", u"JUL", u"AGO",
    u"SET", u"OUT", u"NOV", u"DEZ",
};

// Whether letters (folded) are a month's name as the documents print it.
bool IsMonthName(const std::u16string& letters) {
    return std::any_of(std::begin(kMonths), std::end(kMonths),
                       [&](const char16_t* name) { return FoldedText(name) == letters; });
}

// Words of the language that may stand before a year where a month does,
// near a month's name: they stay as read.
const char16_t* const kWordsBeforeAYear[] = {u"ANO", u"MAL", u"MAIS", u"JUNTO"};

// Pieces of a month's name the engine reads as one glyph that looks like
// them: "ri" as an "n", "rn" as an "m" (and an "m" as "rn" the other way),
// and the letters it takes for one another (OftenMisreadAs).
struct TMonthPiece {
    const char16_t* Printed;
    const char16_t* Read;
};

const TMonthPiece kMonthPieces[] = {
    {u"RI", u"N"}, {u"RN", u"M"}, {u"M", u"RN"}, {u"N", u"RI"},
};

// The fewest misread pieces over which the month's letters (folded,
// month) are read as the glyphs s (from the word's first, letters alone):
// a glyph read as the month's letter stays; a glyph read as another letter
// is the month's where the engine offered the month's letter for it at
// kDoubt or more, or, where shapes may stand, where the two are letters
// the engine often takes for one another; a glyph read as one of
// kMonthPieces is the piece where shapes may stand, or where the engine
// offered the piece's first letter for it at kDoubt or more. More than
// the glyphs' count where none reads so.
size_t MonthPiecesApart(const std::vector<const TOcrSymbol*>& s, const std::u16string& month, bool shapes) {
    const size_t n = s.size(), m = month.size(), none = n + m + 1;
    std::vector<std::vector<size_t>> fewest(m + 1, std::vector<size_t>(n + 1, none));
    fewest[0][0] = 0;
    for (size_t i = 0; i <= m; ++i)
        for (size_t j = 0; j <= n; ++j) {
            const size_t at = fewest[i][j];
            if (at == none || i == m || j == n) continue;
            const char16_t read = Folded(One(s[j]->Best));
            if (read == month[i]) {
                fewest[i + 1][j + 1] = std::min(fewest[i + 1][j + 1], at);
                continue;
            }
            if (ScoreOf(*s[j], month[i]) >= kDoubt || ScoreOf(*s[j], Small(month[i])) >= kDoubt ||
                (shapes && OftenMisreadAs(read, month[i])))
                fewest[i + 1][j + 1] = std::min(fewest[i + 1][j + 1], at + 1);
            for (const TMonthPiece& p : kMonthPieces) {
                const std::u16string_view printed = p.Printed, piece = p.Read;
                if (month.compare(i, printed.size(), printed) != 0 || j + piece.size() > n) continue;
                bool fits = true;
                for (size_t k = 0; k < piece.size(); ++k) fits = fits && Folded(One(s[j + k]->Best)) == piece[k];
                if (!fits) continue;
                const bool offered = piece.size() == 1 && (ScoreOf(*s[j], printed[0]) >= kDoubt ||
                                                           ScoreOf(*s[j], Small(printed[0])) >= kDoubt);
                if (!shapes && !offered) continue;
                size_t& to = fewest[i + printed.size()][j + piece.size()];
                to = std::min(to, at + 1);
            }
        }
    return fewest[m][n];
}

// The month's name written over the glyphs s as MonthPiecesApart reads
// them: the letters read as the month's stay as read, the others are the
// month's, small where the glyph was read small.
std::u16string MonthOver(const std::vector<const TOcrSymbol*>& s, const std::u16string& month,
                         const std::u16string& folded) {
    const size_t n = s.size(), m = folded.size();
    // Align from the ends inwards: the letters read as the month's before
    // and after the one misread place.
    size_t head = 0, tail = 0;
    while (head < n && head < m && Folded(One(s[head]->Best)) == folded[head]) ++head;
    while (tail < n - head && tail < m - head && Folded(One(s[n - 1 - tail]->Best)) == folded[m - 1 - tail]) ++tail;
    std::u16string out;
    for (size_t j = 0; j < head; ++j) out += One(s[j]->Best);
    const bool small = head < n ? !IsCapital(One(s[head]->Best)) : (n > 0 && !IsCapital(One(s[n - 1]->Best)));
    for (size_t i = head; i < m - tail; ++i) out += small ? Small(month[i]) : month[i];
    for (size_t j = n - tail; j < n; ++j) out += One(s[j]->Best);
    return out;
}

// True when the text is a year as the documents print one beside a month:
// four digits, 19.. or 20.., then nothing or the stops after a word.
bool YearAt(const std::u16string& t, size_t at) {
    if (t.size() < at + 4) return false;
    for (size_t k = at; k < at + 4; ++k)
        if (!IsDigit(t[k])) return false;
    if (!((t[at] == u'1' && t[at + 1] == u'9') || (t[at] == u'2' && t[at + 1] == u'0'))) return false;
    for (size_t k = at + 4; k < t.size(); ++k)
        if (!TrailingMark(t[k])) return false;
    return true;
}

// The glyphs of the word that stand where a month's name does, before
// "/yyyy" in the word or before a year read as the next word: how many of
// the word's first glyphs are letters in that place, or 0.
size_t MonthPlaceLetters(const std::u16string& text, const std::u16string* next) {
    size_t n = 0;
    while (n < text.size() && IsLetter(text[n])) ++n;
    if (n == text.size()) return next && YearAt(*next, 0) ? n : 0;
    return text[n] == u'/' && YearAt(text, n + 1) ? n : 0;
}

// A month's name misread in a month's place (MonthPlaceLetters): the
// word's letters written as the one month they stand a misread piece from
// (two in a name of eight letters or more), each piece allowed by the
// engine's own choices or by the shapes of the print (MonthPiecesApart;
// a month cut to three letters by the engine's choices alone: a letter
// read as another in one of them may be another month's as well). A word
// that is a month, a word one letter or two read as one from two months
// ("MAL" for "MAI" or "MAR"), or a word of the language kWordsBeforeAYear
// holds, stays as read. The year is never touched.
bool ReadMisreadMonth(const TOcrWord& w, const std::u16string& text, const std::u16string* next,
                      std::u16string& read) {
    if (!Simple(w) || text.size() != w.Symbols.size()) return false;
    const size_t n = MonthPlaceLetters(text, next);
    if (n < 3 || text.compare(0, n, BestText(w), 0, n) != 0) return false;
    const std::u16string letters = FoldedText(text.substr(0, n));
    if (IsMonthName(letters)) return false;
    for (const char16_t* word : kWordsBeforeAYear)
        if (FoldedText(word) == letters) return false;
    std::vector<const TOcrSymbol*> s;
    for (size_t k = 0; k < n; ++k) s.push_back(&w.Symbols[k]);
    // The months (1 to 12) the letters stand near, and the name read.
    std::vector<size_t> near;
    const char16_t* pick = nullptr;
    size_t pickMonth = 0, pickPieces = 0;
    for (size_t k = 0; k < std::size(kMonths); ++k) {
        const size_t number = k % 12 + 1;
        const std::u16string folded = FoldedText(kMonths[k]);
        if (OneMisreadingApart(letters, folded) && std::find(near.begin(), near.end(), number) == near.end())
            near.push_back(number);
        const size_t allowed = folded.size() >= kShortestTwiceMisreadLabel ? 2 : 1;
        const size_t pieces = MonthPiecesApart(s, folded, folded.size() > 3);
        if (pieces > allowed) continue;
        if (pick && (pickMonth != number || pieces == pickPieces)) return false;
        if (pick && pieces > pickPieces) continue;
        pick = kMonths[k];
        pickMonth = number;
        pickPieces = pieces;
    }
    if (!pick || near.size() > 1 || (near.size() == 1 && near[0] != pickMonth)) return false;
    read = MonthOver(s, pick, FoldedText(pick)) + text.substr(n);
    return true;
}

// The documents print a blank or a slash between a month's name and its
// year. A word of a month's name glued to its year by one other mark
// ("JAN.2024" for "JAN 2024", "Abnil'2024" for "Abril/2024") has that mark
// written as the slash where the engine offered one for it (scored kDoubt
// or more), or as a blank where it is a stop or a comma, a speck on the
// line in a blank too narrow to part the words. The letters must be a
// month's name as read, or, with the slash, a name ReadMisreadMonth reads
// as one month (which it then does); the year is never touched. A quote
// or another mark the engine offered no slash for stays as read (a mark
// over the line may be a glyph's stroke), and so does a stop after letters
// that are no month's name as read: the month is then unknown as well.
void MarkBetweenMonthAndYear(const TOcrWord& w, TOcrWordReading& r) {
    const std::u16string& t = r.Text;
    if (!Simple(w) || t.size() != w.Symbols.size()) return;
    size_t k = 0;
    while (k < t.size() && IsLetter(t[k])) ++k;
    if (k < 3 || k + 1 >= t.size() || t[k] == u'/' || IsLetterOrDigit(t[k]) || t[k] <= u' ' || !YearAt(t, k + 1))
        return;
    const bool slash = ScoreOf(w.Symbols[k], u'/') >= kDoubt;
    if (!slash && t[k] != u'.' && t[k] != u',') return;
    std::u16string text = t;
    text[k] = slash ? u'/' : u' ';
    std::u16string read;
    if (!IsMonthName(FoldedText(t.substr(0, k))) && !(slash && ReadMisreadMonth(w, text, nullptr, read))) return;
    r.Text = text;
    if (r.Rivals.size() == r.Text.size()) r.Rivals[k] = 0;
}

// The month a word of letters glued to "/yyyy" stands one letter from by
// the engine's choices alone (MonthPiecesApart, no shapes; two letters in a
// name of eight or more), written over its letters with the year as read
// (MonthOver), where that is one month alone; empty otherwise, and for a
// word whose letters are a month.
std::u16string OfferedMonthOf(const TOcrWord& w, const std::u16string& text) {
    if (!Simple(w) || BestText(w) != text) return {};
    const size_t n = MonthPlaceLetters(text, nullptr);
    if (n < 3) return {};
    const std::u16string letters = FoldedText(text.substr(0, n));
    std::vector<const TOcrSymbol*> s;
    for (size_t k = 0; k < n; ++k) s.push_back(&w.Symbols[k]);
    const char16_t* pick = nullptr;
    size_t pickMonth = 0;
    for (size_t k = 0; k < std::size(kMonths); ++k) {
        const std::u16string folded = FoldedText(kMonths[k]);
        if (folded == letters) return {};
        const size_t allowed = folded.size() >= kShortestTwiceMisreadLabel ? 2 : 1;
        if (MonthPiecesApart(s, folded, false) > allowed) continue;
        if (pick && pickMonth != k % 12 + 1) return {};
        pick = kMonths[k];
        pickMonth = k % 12 + 1;
    }
    return pick ? MonthOver(s, pick, FoldedText(pick)) + text.substr(n) : std::u16string();
}

// The short first words of label phrases the documents print, with the word
// that follows each in the phrase. A word of three letters one letter from
// another is as often a word of the language, so it is read as the label's
// only beside the rest of its phrase ("Ana" "Base:", the o offering "o").
struct TPhraseHead {
    const char16_t* Word;
    const char16_t* Next;
};
const TPhraseHead kPhraseHeads[] = {{u"ANO", u"BASE"}};

// The word's text as the head of a phrase whose next word is next (its
// text as it is to be written): where next, the stops after it aside, is
// the phrase's next word (blind to case and accents), and the word's
// letters, the stops after them aside, stand one letter from the head's
// with the engine offering the head's letter, in the case read, at kDoubt
// or more for that glyph. A word that is itself a label or a name stays
// as read. Empty where none.
std::u16string PhraseHeadRead(const TOcrWord& w, const std::u16string& next) {
    if (!Simple(w)) return {};
    size_t to = w.Symbols.size();
    while (to > 0 && TrailingMark(One(w.Symbols[to - 1].Best))) --to;
    std::u16string nextWord = next;
    while (!nextWord.empty() && TrailingMark(nextWord.back())) nextWord.pop_back();
    const std::u16string read = BestText(w);
    const std::u16string letters = read.substr(0, to);
    if (letters.size() != to || !std::all_of(letters.begin(), letters.end(), IsLetter)) return {};
    if (IsMisreadTarget(FoldedText(letters))) return {};
    for (const TPhraseHead& head : kPhraseHeads) {
        const std::u16string want = head.Word;
        if (want.size() != to || FoldedText(nextWord) != FoldedText(head.Next)) continue;
        const std::u16string as = OneOfferedLetterOff(letters, want, w.Symbols.data());
        if (!as.empty()) return as + read.substr(to);
    }
    return {};
}

}  // namespace

std::vector<std::u16string> ReadLabelWordsOfPhrases(const std::vector<std::u16string>& texts) {
    std::vector<std::u16string> out = texts;
    std::vector<std::u16string> folded;
    for (const std::u16string& t : texts) folded.push_back(AsPhraseWord(t));
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::u16string& word = folded[i];
        if (word.empty() || !std::all_of(word.begin(), word.end(), IsLetter)) continue;
        // A label or a name of its own stays as read.
        if (IsMisreadTarget(word)) continue;
        std::u16string label;
        bool one = true;
        for (const TLabelPhrase& p : LabelPhrases()) {
            if (!PhraseStandsAround(p, i, texts.size(), [&](size_t k) { return folded[k]; })) continue;
            const std::vector<std::u16string>& phrase = p.Words;
            const size_t at = p.At;
            const std::u16string& target = p.Folded[at];
            const size_t allowed = target.size() >= kShortestTwiceMisreadLabel ? 2 : 1;
            if (word == target || LookAlikesApart(word, target, true) > allowed) continue;
            if (!label.empty() && label != phrase[at]) one = false;
            label = phrase[at];
        }
        if (label.empty() || !one) continue;
        const TLabelPlace place = LabelPlace(texts[i]);
        const std::u16string read = texts[i].substr(place.From, place.To - place.From);
        out[i].replace(place.From, place.To - place.From, InCaseOf(label, read));
    }
    return out;
}

std::vector<std::u16string> ReadMonthsOfferedAgain(const std::vector<std::u16string>& texts,
                                                   const std::vector<TOcrWord>& symbols,
                                                   const std::function<std::vector<std::u16string>(size_t)>& readAgain) {
    std::vector<std::u16string> out = texts;
    auto stripped = [](const std::u16string& t) {
        size_t from = 0, to = t.size();
        while (from < to && !IsLetterOrDigit(t[from])) ++from;
        while (to > from && !IsLetterOrDigit(t[to - 1])) --to;
        return FoldedText(t.substr(from, to - from));
    };
    for (size_t i = 0; i < texts.size() && i < symbols.size(); ++i) {
        const std::u16string month = OfferedMonthOf(symbols[i], texts[i]);
        if (month.empty()) continue;
        const std::u16string want = stripped(month);
        for (const std::u16string& reading : readAgain(i))
            if (stripped(reading) == want) {
                out[i] = month;
                break;
            }
    }
    return out;
}

std::u16string UnreadMisreadReceiptSeparators(const std::u16string& text) {
    // The doubtful separators of the first receipt number found from each
    // place on: where each stands in the text and how many marks it holds.
    struct TDoubt {
        size_t At = 0, Marks = 1;
    };
    std::u16string out = text;
    for (size_t from = out.size(); from-- > 0;) {
        if (!IsDigit(out[from]) || (from > 0 && IsDigit(out[from - 1]))) continue;
        for (const TShape& shape : kShapes) {
            if (!shape.Receipt) continue;
            std::vector<TDoubt> doubts;
            size_t p = from;
            bool fits = true;
            for (const char16_t* f = shape.Form; *f && fits; ++f) {
                if (*f == u'd') {
                    fits = p < out.size() && IsDigit(out[p]);
                    ++p;
                    continue;
                }
                if (p >= out.size() || !IsSeparatorMark(out[p])) {
                    fits = false;
                } else if (p + 1 < out.size() && IsSeparatorMark(out[p + 1])) {
                    doubts.push_back({p, 2});   // two marks where one stands
                    p += 2;
                } else {
                    if (out[p] != *f) doubts.push_back({p, 1});
                    ++p;
                }
            }
            if (!fits || doubts.empty() || (p < out.size() && IsDigit(out[p]))) continue;
            for (auto d = doubts.rbegin(); d != doubts.rend(); ++d) out.replace(d->At, d->Marks, 1, kUnreadDigit);
            break;
        }
    }
    return out;
}

bool HasNumberShape(const std::u16string& text) {
    const bool unread = text.find(kUnreadDigit) != std::u16string::npos;
    for (const TShape& shape : kShapes)
        if (FitsForm(shape.Form, text) && (unread || Exists(text, shape.Check))) return true;
    return false;
}

bool SpeckWordBeforeNumber(const std::u16string& text, int height, double xHeight, const std::u16string& next) {
    return text.size() == 1 && IsDigit(text[0]) && height >= 0 && 2 * height < xHeight && HasNumberShape(next);
}

size_t NumberAfterLabel(const std::u16string& text) {
    const size_t colon = text.find(u':');
    if (colon == std::u16string::npos || colon == 0) return std::u16string::npos;
    const auto labelEnd = text.begin() + static_cast<std::ptrdiff_t>(colon);
    if (!std::all_of(text.begin(), labelEnd, IsLetter)) return std::u16string::npos;
    size_t first = colon + 1;
    while (first < text.size() && !IsLetterOrDigit(text[first]) && text[first] != kUnreadDigit) ++first;
    if (first == text.size() || !IsDigit(text[first]) || !IsNumberWord(text.substr(first)))
        return std::u16string::npos;
    return first;
}

bool IsTaxpayerLabel(const std::u16string& word) {
    static const char16_t* const labels[] = {u"CNPJ", u"CPF", u"CNPJ/CPF"};
    const TLabelPlace place = LabelPlace(word);
    const std::u16string folded = FoldedText(word.substr(place.From, place.To - place.From));
    const std::u16string misread = MisreadLabelOf(word);
    for (const char16_t* label : labels)
        if (folded == FoldedText(label) || misread == label) return true;
    return false;
}
