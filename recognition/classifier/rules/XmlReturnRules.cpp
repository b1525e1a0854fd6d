// The scoring rules of the three XML returns: 49, 57 and 67, in that order.
#include "classifier/ClassifierRules.h"
#include "classifier/rules/XmlReturnRules.h"

// Each rule ties a return's kind number to one keyword set and to its penalty check under the
// unary minus. The keyword set starts with the namespace address and continues with the element
// tags. The list order is 49, 57, 67.
const std::vector<TKindRule>& XmlReturnRules() {
    using namespace rn;
    using enum TCheck;
    // Built once, on the first call, and the same list is returned by reference on every later
    // call; the language serialises concurrent first calls.
    static const std::vector<TKindRule> rules = {
        Rule(49, {Set({Kw({ReinfTotalContribAddress, "<EVTTOTALCONTRIB ID", "<IDEEVENTO>", "<PERAPUR>",
                           "<IDERECRETORNO>", "<IDESTATUS>", "<CDRETORNO>0</CDRETORNO>", "<INFORECEV>",
                           "<NRPROTENTR", "<TPEV>2099</TPEV>"}),
                       -Chk(ReinfTotalizerPenalty)})}),
        Rule(57, {Set({Kw({ESocialReturnAddress, "<retornoProcessamentoLoteEventos>", "<ideEmpregador>",
                           "<ideTransmissor>", "<retornoEventos>", "<tot tipo=\"S5012\">",
                           "<tot tipo=\"S5011\">", "<tot tipo=\"S5013\">", "<cdResposta>", "SUCESSO"}),
                       -Chk(ESocialReturnPenalty)})}),
        Rule(67, {Set({Kw({ReinfRetConsAddress, "<evtRetCons", "<ideRecRetorno>", "<infoRecEv>", "<ideContri>",
                           "<tpEv>4099</tpEv>", "<infoCR_CNR>", "<SignedInfo>", "<dhProcess>", "SUCESSO"}),
                       -Chk(ReinfRetConsPenalty)})}),
    };
    return rules;
}
