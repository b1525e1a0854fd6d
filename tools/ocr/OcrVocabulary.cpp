#include "OcrVocabulary.h"

// How to read the tables: one entry per line of the engine's word or pattern
// file. Accented words are written with UTF-8 escapes (the sources are
// compiled for the Windows-1252 code page; the engine reads UTF-8).
//
//   "CNPJ"                          a label, as printed
//   "\\d\\d/\\d\\d/\\d\\d\\d\\d"    a date dd/mm/yyyy

const std::vector<std::string>& OcrUserWords() {
    static const std::vector<std::string> words = {
        // taxpayer and registration labels
        "CNPJ", "CNPJ:", "CPF", "CPF:", "CNPJ/CPF", "CNPJ/CEI", "CEI", "NIT", "IE", "IE:",
        "Inscri\xC3\xA7\xC3\xA3o", "INSCRI\xC3\x87\xC3\x83O", "Estadual", "Municipal", "Cadastro", "Econ\xC3\xB4mico",
        "Contribuinte", "Matriz",
        // receipts and stamps
        "RECIBO", "Recibo", "Recibo:", "PROTOCOLO", "Protocolo", "Protocolo:", "ENTREGA", "entrega", "Entregue",
        "TRANSMISS\xC3\x83O", "Transmiss\xC3\xA3o", "transmiss\xC3\xA3o", "Chancela", "Comprovante", "Autentica\xC3\xA7\xC3\xA3o",
        "DECLARA\xC3\x87\xC3\x83O", "Declara\xC3\xA7\xC3\xA3o", "declara\xC3\xA7\xC3\xA3o", "Retificadora", "Data", "Hora",
        "Per\xC3\xADodo", "PER\xC3\x8DODO", "Refer\xC3\xAAncia", "Compet\xC3\xAAncia", "Exerc\xC3\xAD" "cio",
        "Ano-calend\xC3\xA1rio", "Ano-Base", "Emiss\xC3\xA3o", "Recep\xC3\xA7\xC3\xA3o", "SECRETARIA", "FAZENDA",
        "PREFEITURA", "RECEITA", "FEDERAL",
        // the declarations' own names
        "DCTF", "DCTFWeb", "DIRF", "DEFIS", "DSUP", "DIMOB", "DMED", "ECD", "ECF", "EFD", "EFD-Contribui\xC3\xA7\xC3\xB5" "es",
        "DIRBI", "SINTEGRA", "PGDAS-D", "SIMEI", "RAIS", "SEFIP", "GFIP", "DeSTDA", "DIME", "GIA", "GIA-ST", "DIPAM",
        "DECLAN-IPM", "DAPI", "DES", "VAF", "DMA", "DAM", "DAME", "GI/ICMS", "DMD", "DIF", "GIAM", "DIEF", "DAI",
        "ICMS", "ISSQN", "SPED", "SERPRO",
        // month names and abbreviations
        "Janeiro", "Fevereiro", "Mar\xC3\xA7o", "Abril", "Maio", "Junho", "Julho", "Agosto", "Setembro", "Outubro",
        "Novembro", "Dezembro", "JANEIRO", "FEVEREIRO", "MAR\xC3\x87O", "ABRIL", "MAIO", "JUNHO", "JULHO", "AGOSTO",
        "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO", "JAN", "FEV", "MAR", "ABR", "MAI", "JUN", "JUL", "AGO", "SET",
        "OUT", "NOV", "DEZ",
    };
    return words;
}

const std::vector<std::string>& OcrUserPatterns() {
    static const std::vector<std::string> patterns = {
        "\\d\\d.\\d\\d\\d.\\d\\d\\d/\\d\\d\\d\\d-\\d\\d",   // CNPJ
        "\\d.\\d\\d\\d.\\d\\d\\d/\\d\\d\\d\\d-\\d\\d",      // CNPJ without its leading zero
        "\\d\\d\\d.\\d\\d\\d.\\d\\d\\d-\\d\\d",             // CPF
        "\\d\\d/\\d\\d/\\d\\d\\d\\d",                       // date
        "\\d\\d:\\d\\d:\\d\\d",                             // time
        "\\d\\d:\\d\\d",
        "\\d\\d/\\d\\d\\d\\d",                              // month and year
        "\\d\\d\\d\\d\\d\\d\\d\\d\\d\\d\\d\\d\\d\\d",       // fourteen digits
        "\\d\\d\\*,\\d\\d",                                 // amount
        "\\d.\\d\\d\\d,\\d\\d",
    };
    return patterns;
}
