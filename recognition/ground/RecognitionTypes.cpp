/*
 * Holds the shared name tables and the stateless helpers of recognition: resetting a record,
 * sorting a kind number into payment guide or declaration, reading one entry of a
 * semicolon-separated parameter list, and checking whether two shared libraries load. Each table's
 * order is its meaning: KindNames is indexed by TipoGuia, and StateNames and StateCodes pair up by
 * position.
 */
#include "ground/RecognitionTypes.h"

#include "KivText.h"

#include <dlfcn.h>

#include <vector>

// Position is the kind number: TipoGuia indexes this array directly and IsGuia and IsDeclaracao
// read fixed ranges of it, so inserting an entry shifts every later kind.
const char* const KindNames[KindCount] = {
    "Nenhum", "GPS", "SimplesNacional", "FGTS",
    "FGTSRescisao", "DARF", "ISSSaoPaulo", "ICMSSaoPaulo",
    "ICMSMinasGerais", "ICMSRioDeJaneiro", "ICMSRoraima", "ICMSPiaui",
    "ICMSMaranhao", "ICMSMatoGrosso", "ICMSParana", "ICMSEspiritoSanto",
    "TFLFMunBeloHorizonte", "TFLFMunContagem", "TFEPMunBeloHorizonte", "TFE",
    "Boleto", "DARFPrevidenciario", "ICMSBahia", "DARFDomestica",
    "GNRE", "DividaAtivaMunicipio", "DCTF", "DIRF",
    "DEFIS", "DSUPMunSaoPaulo", "DIFPapelImune", "DIMOB",
    "DMED", "ECD", "ECF", "EFDContribuicoes",
    "EFDFiscalICMSIPISaoPaulo", "DCTFWeb", "DeSTDA", "DIMESantaCatarina",
    "GIASaoPaulo", "GIAST", "DIPAMMunSaoPaulo", "DECLAN_IPMRioDeJaneiro",
    "DAPIMinasGerais", "DESMunBeloHorizonte", "VAFMinasGerais", "EncerramentoFiscalMunSaoJoseRioPretoTomador",
    "EncerramentoFiscalMunSaoJoseRioPretoPrestador", "EFD_REINF", "SEFIP", "RAIS",
    "SINTEGRA", "PGDAS", "SIMEI", "COAFCreci",
    "COAFCFC", "eSocialRetornoTotalizadores", "DMA_BAHIA", "DAM_AMAZONAS",
    "DAMEMunPraiaGrande", "GIICMS_AMAZONAS", "DMD_BAHIA", "DIF_TOCANTINS",
    "GIAM_TOCANTINS", "DIEF_PARA", "DIEF_MARANHAO", "eSocialRetornoSerie4000",
    "CUSTOMIZADO", "DAIMunSaoPaulo", "DIRBI", "IVA_EFD_ICMS_IPI",
    "IVA_EFD_CONTRIBUICOES", "IVA_ECD", "Nenhum",
};

const char* const MonthAbbrevs[12] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                                      "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
const char* const MonthAbbrevsEn[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// StateNames[i] and StateCodes[i] name the same state; the names hold accented bytes, so text
// compared with them must use the same encoding.
const char* const StateNames[27] = {
    "ACRE", "ALAGOAS", "AMAPÁ", "AMAZONAS", "BAHIA", "CEARÁ", "DISTRITO FEDERAL",
    "ESPÍRITO SANTO", "GOIÁS", "MARANHÃO", "MATO GROSSO", "MATO GROSSO DO SUL", "MINAS GERAIS",
    "PARÁ", "PARAÍBA", "PARANÁ", "PERNAMBUCO", "PIAUÍ", "RIO DE JANEIRO", "RIO GRANDE DO NORTE",
    "RIO GRANDE DO SUL", "RONDÔNIA", "RORAIMA", "SANTA CATARINA", "SÃO PAULO", "SERGIPE", "TOCANTINS",
};
const char* const StateCodes[27] = {
    "AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
    "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO",
};

// Conteudo is left untouched, so a record reused for another run keeps the bytes attached to it.
void ClearGuia(TGuia& g) {
    g.TipoGuia = 0;
    g.Documento.clear();
    g.Identificacao.clear();
    g.CodigoPagamento.clear();
    g.Descricao.clear();
    g.Texto.clear();
    g.TextoOCR.clear();
    g.Periodo = 0;
    g.Vencimento = 0;
    g.Valor = 0;
}

// Both ranges are inclusive; 0 and 74 fall in neither, so a record with nothing recognised is
// neither a guide nor a declaration.
bool IsGuia(uint8_t kind) { return kind >= 1 && kind <= 25; }
bool IsDeclaracao(uint8_t kind) { return kind >= 26 && kind <= 73; }

std::string GetParamValue(std::string_view list, std::string_view name) {
    // The list is read as the in-memory INI text "[General]" CR entry CR entry...
    std::string text = "[General];";
    // The prefix makes the first piece a General header, so entries before any header belong to
    // it; "A=1;[X];B=2" gives A but not B, since [X] closes the section.
    text.append(list);
    std::vector<std::string> lines;
    size_t start = 0;
    // Running i up to size lets the end of the text close the last piece; ';', CR and LF all
    // split, so a CR LF pair leaves an empty piece that the trim below skips.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ';' || text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // Only the first section named General counts; a later "[...]" line ends it.
    bool inGeneral = false;
    bool seenGeneral = false;
    for (const std::string& raw : lines) {
        const std::string line = Trim(raw);
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            // A second General header does not reopen the section: the list "[General];A=1"
            // follows the prefix's own header, so seenGeneral is already true, inGeneral turns
            // false and A is not found.
            const bool general = SameText(Trim(line.substr(1, line.size() - 2)), "General");
            inGeneral = general && !seenGeneral;
            seenGeneral = seenGeneral || general;
            continue;
        }
        if (!inGeneral) continue;
        // The split is at the first '=', so a value may itself hold '='; a line without '=' is
        // ignored.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // The first matching name returns at once, so later duplicates are never read.
        if (AnsiCompareText(Trim(line.substr(0, eq)), name) == 0) return Trim(line.substr(eq + 1));
    }
    return {};
}

// find_first_not_of gives npos both for the empty view and for one of only '0' characters: "000"
// is true, "0a" false.
bool IsZeroOrEmpty(std::string_view s) { return s.find_first_not_of('0') == std::string_view::npos; }

std::string ShortPathName(std::string_view path) { return std::string(path); }

// Each library is opened and closed in turn, and every name is tried even after a failure;
// RTLD_LAZY defers symbol binding, so only the load itself is tested.
bool HasVCRuntime140() {
    const char* const needed[] = {"libtesseract.so.5", "libpoppler-cpp.so.0"};
    bool all = true;
    for (const char* lib : needed) {
        void* handle = dlopen(lib, RTLD_LAZY | RTLD_LOCAL);
        if (handle) {
            dlclose(handle);
        } else {
            all = false;
        }
    }
    return all;
}
