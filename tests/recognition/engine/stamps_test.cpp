// Delivery-receipt stamps: date and time reading, the period rule, receipt
// numbers and the page-2 fallback.
#include <gtest/gtest.h>

#include <memory>

#include "FakePageSource.h"
#include "engine/Reconhecimento.h"

namespace {

// Chooses which of the three receipt extractors a case calls; each extractor takes the text, the
// params string to fill and the period.
enum class Op { Serpro, Web, Transmission };

// One row holds the page text, the declaration period as year, month and day, and the params
// string the extractor must leave behind.
struct StampCase {
    const char* name;
    Op op;
    const char* text;
    int py, pm, pd;   // period
    const char* params;
};

// The rows show the rules. A stamp dated on the period gives only the receipt number. An
// impossible date, hour 24 or a misread time gives nothing, not even the number. The time is read
// by position, with any separators turned into colons and a letter O taken as zero. A web receipt
// needs the IP label and never carries RECIBO. A receipt number with an unread place or a letter
// among its digits is dropped, while the date and time stay.
TEST(ReceiptStamps, Table) {
    // The rows also show how a receipt number is assembled. A number broken over two lines is
    // joined with no separator, so 12.34.56.78.90 and 12 give 12.34.56.78.9012. A semicolon inside
    // the number is removed, and two hash lines are concatenated. A serpro number missing only its
    // last pair is kept up to its dash when a word follows, but not when a lone letter does.
    const StampCase cases[] = {
        {"serpro stamp and six pairs", Op::Serpro,
         "Recebida pelo Agente Receptor SERPRO em 05/03/2024 as 14:05:09\r\nRecibo: 12.34.56.78.90-12\r\n", 2024, 2,
         29, "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;RECIBO=12.34.56.78.90-12"},
        {"stamp equal to period keeps the number only", Op::Serpro,
         "Receptor SERPRO 05/03/2024 00:00:00\r\nRecibo: 12.34.56.78.90-12\r\n", 2024, 3, 5,
         "RECIBO=12.34.56.78.90-12"},
        {"no date at all", Op::Serpro, "Recibo: 12.34.56.78.90-12 sem carimbo\r\n", 2024, 1, 31, ""},
        {"impossible date", Op::Serpro, "Receptor SERPRO 31/02/2024 10:00:00\r\nRecibo: 12.34.56.78.90-12\r\n",
         2024, 1, 31, ""},
        {"hour 24 fails", Op::Serpro, "Receptor SERPRO 01/03/2024 24:00:00\r\n", 2024, 1, 31, ""},
        {"nineteen digits", Op::Serpro, "Entregue em 01/03/2024 as 10:20:30\r\nRECIBO 1234567890123456789\r\n", 2024,
         1, 31, "DATA_BAIXA=01/03/2024;HORA_BAIXA=10:20:30;RECIBO=1234567890123456789"},
        {"hash lines", Op::Serpro,
         "Entregue em 01/03/2024 as 10:20:30\r\nABCDEF1234567890ABCDEF1234567890AB\r\n"
         "ABCDEF1234567890ABCDEF12-3\r\n",
         2024, 1, 31,
         "DATA_BAIXA=01/03/2024;HORA_BAIXA=10:20:30;RECIBO=ABCDEF1234567890ABCDEF1234567890ABABCDEF1234567890ABCDEF12-3"},
        {"web receipt never has a number", Op::Web,
         "Seu IP: 192.168.0.10 Data: 05/03/2024 Hora: 14:05:09\r\nRecibo: 12.34.56.78.90-12\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;"},
        {"web receipt without the IP", Op::Web, "Data: 05/03/2024 Hora: 14:05:09\r\n", 2024, 2, 29, ""},
        {"transmission", Op::Transmission,
         "Transmissao da declaracao em 05/03/2024 as 10:11:12\r\nNumero do Recibo: 12.34.12345.1234567-1\r\n", 2024,
         1, 31, "DATA_BAIXA=05/03/2024;HORA_BAIXA=10:11:12;RECIBO=12.34.12345.1234567-1"},
        {"transmission, long number", Op::Transmission,
         "Data da transmissao: Brasilia, 05/03/2024 as 10:11:12\r\nRecibo 123456789012345\r\n", 2024, 1, 31,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=10:11:12;RECIBO=123456789012345"},
        {"receipt number broken over two lines", Op::Serpro,
         "Receptor SERPRO 05/03/2024 14:05:09\r\nRecibo: 12.34.56.78.90\r\n12\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;RECIBO=12.34.56.78.9012"},
        // A separator the OCR could not tell, written unread: no receipt.
        {"serpro receipt number with an unread separator", Op::Serpro,
         "Receptor SERPRO 05/03/2024 14:05:09\r\nRecibo: 12.34.56.78?90-12\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;"},
        {"serpro receipt number, its last pair cut off and a place unread", Op::Serpro,
         "Receptor SERPRO 05/03/2024 14:05:09\r\nRecibo: 12?34.56.78.90-\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;"},
        {"serpro receipt number, a place of its last pair unread", Op::Serpro,
         "Receptor SERPRO 05/03/2024 14:05:09\r\nRecibo: 12.34.56.78.90-1?.\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;"},
        {"serpro receipt number, a digit of its last pair read as a letter", Op::Serpro,
         "Receptor SERPRO 05/03/2024 14:05:09\r\nRecibo: 12.34.56.78.90-i2 . ,\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;"},
        {"serpro receipt number, its last pair read as a lone letter after a blank", Op::Serpro,
         "Receptor SERPRO 05/03/2024 14:05:09\r\nRecibo: 12.34.56.78.90- p .\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;"},
        {"serpro receipt number without its last pair, a word glued after it", Op::Serpro,
         "Receptor SERPRO 05/03/2024 14:05:09\r\nRecibo: 12.34.56.78.90-fim\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;RECIBO=12.34.56.78.90-"},
        {"serpro receipt number, its last pair unread", Op::Serpro,
         "Receptor SERPRO 05/03/2024 14:05:09\r\nRecibo: 12.34.56.78.90-??\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;"},
        {"serpro receipt number printed without its last pair", Op::Serpro,
         "Receptor SERPRO 05/03/2024 14:05:09\r\nRecibo: 12.34.56.78.90- fim\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;RECIBO=12.34.56.78.90-"},
        {"transmission receipt number with an unread separator", Op::Transmission,
         "transmissao declaracao 05/03/2024 10:11:12\r\nRecibo 12.34.12345?1234567-1\r\n", 2024, 1, 31,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=10:11:12;"},
        {"receipt number with a semicolon", Op::Transmission,
         "transmissao declaracao 05/03/2024 10:11:12\r\nRecibo 12;34.12345.1234567-1\r\n", 2024, 1, 31,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=10:11:12;RECIBO=1234.12345.1234567-1"},
        // The time read by position, whatever its separators.
        {"serpro time with a dot before the seconds", Op::Serpro,
         "Receptor SERPRO 05/03/2024 14:05.09\r\nRecibo: 12.34.56.78.90-12\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;RECIBO=12.34.56.78.90-12"},
        {"web time with dots", Op::Web, "Seu IP: 192.168.0.10 Data: 05/03/2024 Hora: 14.30.15\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:30:15;"},
        {"transmission time with doubled separators", Op::Transmission,
         "transmissao declaracao 05/03/2024 10::11.-12\r\n", 2024, 1, 31, "DATA_BAIXA=05/03/2024;HORA_BAIXA=10:11:12;"},
        {"transmission, look-alike digits", Op::Transmission,
         "transmissao declaracao O5/O3/2024 1O:11:12\r\n", 2024, 1, 31,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=10:11:12;"},
        // A misread time is not taken out of the receipt number after it: no
        // stamp is read, as when there is no date.
        {"serpro time misread, receipt number after it", Op::Serpro,
         "Receptor SERPRO em 05/03/2024 as 14:05 09\r\nRecibo: 12.34.56.78.90-12\r\n", 2024, 2, 29, ""},
        {"transmission time misread, receipt number after it", Op::Transmission,
         "transmissao declaracao 05/03/2024 10:11 12\r\nNumero do Recibo: 12.34.12345.1234567-1\r\n", 2024, 1, 31,
         ""},
        // The real time lost, the receipt number's head taken in its place:
        // a time running on into a number after a blank is none.
        {"serpro time taken from a receipt number with a blank", Op::Serpro,
         "Receptor SERPRO em 10/03/2024 as\r\nNumero do recibo: 12.34.56 78.90-12\r\n", 2024, 1, 31, ""},
        {"serpro time taken from a receipt number with colons", Op::Serpro,
         "Receptor SERPRO em 10/03/2024 as\r\nNumero do recibo: 12:34:56 78.90-12\r\n", 2024, 1, 31, ""},
        {"unlabelled stamp, time taken from a receipt number", Op::Serpro,
         "Entregue em 10/03/2024 as\r\nRecibo: 12:34:56 78.90-12\r\n", 2024, 1, 31, ""},
        {"serpro time, then a number after a word", Op::Serpro,
         "Receptor SERPRO 05/03/2024 14:05:09 recibo 12.34.56.78.90-12\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;RECIBO=12.34.56.78.90-12"},
        {"serpro time at a line end, number on the next line", Op::Serpro,
         "Receptor SERPRO 05/03/2024 14:05:09\r\n12.34.56.78.90-12\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;RECIBO=12.34.56.78.90-12"},
        {"serpro time on the line after the date", Op::Serpro,
         "Receptor SERPRO 05/03/2024\r\n14:05:09 Recibo: 12.34.56.78.90-12\r\n", 2024, 2, 29,
         "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;RECIBO=12.34.56.78.90-12"},
    };
    // Each row gets a fresh engine and fake source, so one row's requests and settings never reach
    // the next.
    for (const StampCase& c : cases) {
        TReconhecimento e("/tmp/x.pdf");
        auto pages = std::make_shared<TFakePageSource>();
        e.PageSource = pages;
        // params starts as old, and the rows that expect an empty string show that the extractor
        // replaces params even when it reads nothing.
        std::string params = "old";
        // EncodeDate turns the row's year, month and day into the TDateTime that the extractors
        // take as the period.
        const TDateTime period = EncodeDate(c.py, c.pm, c.pd);
        switch (c.op) {
            case Op::Serpro: e.ExtractSerproReceipt(c.text, params, period); break;
            // Web rows end in a semicolon after HORA_BAIXA, yet RECIBO is never written, even when
            // a receipt line is present.
            case Op::Web: e.ExtractWebReceipt(c.text, params, period); break;
            case Op::Transmission: e.ExtractTransmissionReceipt(c.text, params, period); break;
        }
        // The row name goes into the failure message, because one test runs the whole table.
        EXPECT_EQ(params, c.params) << c.name;
    }
}

// The stamp text has no receipt number, so the extractor fetches page 2 from the engine's
// TextSource, here 2, without storing it and only once. With period 0, the stamp's date and time
// are both kept.
TEST(ReceiptStamps, SerproLooksOnPageTwoOnceFromTheSameSource) {
    TReconhecimento e("/tmp/x.pdf");
    auto pages = std::make_shared<TFakePageSource>();
    // Page 2 is set only for source 2, matching the TextSource set below.
    pages->Ocr[2] = "Recibo: 98.76.54.32.10-98\r\n";
    e.PageSource = pages;
    e.TextSource = 2;
    std::string params;
    e.ExtractSerproReceipt("Receptor SERPRO 05/03/2024 14:05:09\r\n", params, 0);
    EXPECT_EQ(params, "DATA_BAIXA=05/03/2024;HORA_BAIXA=14:05:09;RECIBO=98.76.54.32.10-98");
    ASSERT_EQ(pages->Requests.size(), 1u);
    EXPECT_EQ(pages->Requests[0].Page, 2);
    EXPECT_EQ(pages->Requests[0].Source, 2);
    EXPECT_FALSE(pages->Requests[0].Store);
}

// A new engine starts with ForceLumetra false, and SetForceLumetra sets it, as the check right
// after shows.
TEST(ReceiptStamps, ForceLumetra) {
    TReconhecimento e("/tmp/x.pdf");
    EXPECT_FALSE(e.ForceLumetra);
    e.SetForceLumetra();
    EXPECT_TRUE(e.ForceLumetra);
}

}  // namespace
