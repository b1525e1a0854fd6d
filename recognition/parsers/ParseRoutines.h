/*
 * Declares one parse routine per guide kind, with the kind number after each declaration, plus a
 * test for kinds whose routine is still the placeholder. Every routine takes the same engine, text
 * and record, so callers can pick one by kind. Some routines read or change the engine: the kind 6
 * routine may switch it to the second OCR program, and the kind 17 routine picks its due-date
 * label by the engine in use.
 */
#pragma once
// The parse routines of kinds 1 to 73, one per kind. Each clears the record,
// sets its kind and fills it from the text it is given.
#include <string>

#include "engine/Reconhecimento.h"

// The trailing number is the kind the routine sets on the record.
void ParseGPS(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 1
void ParseSimplesNacional(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 2
void ParseFGTS(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 3
void ParseFGTSRescisao(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 4
void ParseDARF(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 5
// Despite its name, it handles every city layout of the service-tax guide. On a São Paulo text
// read by the first OCR program, it asks the engine to force the second program and leaves
// Documento empty.
void ParseISSSaoPaulo(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 6
void ParseICMSSaoPaulo(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 7
void ParseICMSMinasGerais(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 8
void ParseICMSRioDeJaneiro(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 9
void ParseICMSRoraima(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 10
void ParseICMSPiaui(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 11
void ParseICMSMaranhao(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 12
void ParseICMSMatoGrosso(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 13
void ParseICMSParana(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 14
void ParseICMSEspiritoSanto(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 15
// Shares the Belo Horizonte fee reader with kind 18. It takes the number after the CNPJ label
// through the checked-taxpayer step, first as a CNPJ and then as a CPF.
void ParseTFLFMunBeloHorizonte(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 16
// Keeps the first of the first three CNPJ-shaped numbers that is not all zeros, with its
// punctuation. It reads the due date after the vencimento label for the second OCR program and
// after TFLF otherwise.
void ParseTFLFMunContagem(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 17
// Same reader as kind 16, but the CNPJ is taken through ExtractCnpj from the whole label match,
// and only a CPF fall-back goes through the checked-taxpayer step.
void ParseTFEPMunBeloHorizonte(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 18
// Tries a widely separated CNPJ, then a CPF, then the CCM registration. A missing incidence period
// takes the due date. When the incidence amount is positive and below the total, Descricao is set
// to "#NB".
void ParseTFE(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 19
void ParseBoleto(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 20
void ParseDARFPrevidenciario(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 21
void ParseICMSBahia(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 22
void ParseDARFDomestica(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 23
void ParseGNRE(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 24
// Only a text naming the city of São Paulo gets a document, period and due date. Every text gets
// the amount after Total a pagar.
void ParseDividaAtivaMunicipio(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 25
void ParseDCTF(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 26
void ParseDIRF(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 27
void ParseDEFIS(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 28
void ParseDSUPMunSaoPaulo(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 29
void ParseDIFPapelImune(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 30
void ParseDIMOB(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 31
void ParseDMED(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 32
void ParseECD(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 33
void ParseECF(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 34
void ParseEFDContribuicoes(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 35
void ParseEFDFiscalICMSIPISaoPaulo(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 36
void ParseDCTFWeb(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 37
void ParseDeSTDA(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 38
void ParseDIMESantaCatarina(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 39
void ParseGIASaoPaulo(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 40
void ParseGIAST(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 41
void ParseDIPAMMunSaoPaulo(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 42
void ParseDECLAN_IPMRioDeJaneiro(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 43
void ParseDAPIMinasGerais(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 44
void ParseDESMunBeloHorizonte(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 45
void ParseVAFMinasGerais(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 46
void ParseEncerramentoFiscalMunSaoJoseRioPretoTomador(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 47
void ParseEncerramentoFiscalMunSaoJoseRioPretoPrestador(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 48
void ParseEFD_REINF(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 49
void ParseSEFIP(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 50
void ParseRAIS(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 51
void ParseSINTEGRA(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 52
void ParsePGDAS(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 53
void ParseSIMEI(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 54
void ParseCOAFCreci(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 55
void ParseCOAFCFC(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 56
void ParseESocialRetornoTotalizadores(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 57
void ParseDMA_BAHIA(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 58
void ParseDAM_AMAZONAS(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 59
void ParseDAMEMunPraiaGrande(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 60
void ParseGIICMS_AMAZONAS(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 61
void ParseDMD_BAHIA(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 62
void ParseDIF_TOCANTINS(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 63
void ParseGIAM_TOCANTINS(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 64
void ParseDIEF_PARA(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 65
void ParseDIEF_MARANHAO(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 66
void ParseESocialRetornoSerie4000(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 67
void ParseCUSTOMIZADO(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 68
void ParseDAIMunSaoPaulo(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 69
void ParseDIRBI(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 70
void ParseIVA_EFD_ICMS_IPI(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 71
void ParseIVA_EFD_CONTRIBUICOES(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 72
void ParseIVA_ECD(TReconhecimento& engine, const std::string& text, TGuia& guia);   // 73

// Whether kind k still has the placeholder routine (the cleared record with its kind).
bool IsParseStub(uint8_t kind);
