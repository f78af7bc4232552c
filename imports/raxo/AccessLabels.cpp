/*
 * Holds the fixed table of data file labels and hands it out as a read-only view. The table is
 * constant data, ready before any constructor runs, so it can be read during start-up and from
 * several threads without a lock. A label's place carries meaning, and adding or moving one shifts
 * the index of those after it: EXLS is at 0, DFR at 1.
 */
#include "Raxo.h"

#include <array>

namespace raxo {

namespace {

// The labels of the data files, in the order in which an Init registers the
// error handler with their access objects.
constexpr std::array<std::string_view, 351> kLabels = { "EXLS", "DFR", "ACC", "ADMA", "ETA", "CPVA", "CPVP", "ACT",
    "FCTI", "MSPE", "FCT", "CUAD", "MSPA", "CUAC", "WAD", "ART", "CDH", "PROT", "CDJ", "CCJ", "CAI", "BDG", "ARTL",
    "AXEB", "CESC", "HVA", "CCC", "ITT", "ACU", "AGC", "AGF", "RED", "NDCI", "RIS", "AHE", "AJE", "APE", "CNVR", "AMA",
    "APT", "AUL", "ASCP", "ASE", "ASO", "AXE", "CCH", "CVR", "CAD", "CCS", "CCO", "CCU", "CDT", "CEP", "CES", "CTZ",
    "CIGH", "CIGD", "CIG", "CMP", "CNV", "CNM", "CPC", "CPR", "CCOV", "CPS", "CSS", "EPT", "PCD", "CPV", "HAB", "DCT",
    "DEE", "EDCT", "CTZC", "CUA", "CTZI", "CUGH", "DFRP", "DES", "CUG", "CUEX", "CUEF", "DNH", "DOE", "DFRI", "VEP",
    "ECSC", "DTE", "EBE", "DGE", "EHC", "ESR", "EMB", "EMP", "SOL", "EMR", "DTUP", "ENF", "ECG", "CDG", "EBM", "DGC",
    "EQC", "ENC", "EDX", "EXL", "TET", "EHCU", "CURN", "EMPH", "EOHV", "EHCV", "EMPM", "EMPT", "EPR", "EMPB", "RMU",
    "EMPC", "ESRC", "EMMP", "OFX", "FEM", "EMPU", "EMX", "EMD", "EMPV", "EDG", "EPRX", "ARTP", "HEVP", "ARTX", "HEVE",
    "EPX", "CHA", "FPF", "PMR", "CEVO", "CEVP", "EXC", "CEVV", "FCTA", "FAIJ", "EMPF", "FAF", "FACJ", "HSL", "CVRV",
    "CPTV", "CUE", "MCH", "HEPA", "MCP", "HEPD", "CUI", "HEVM", "TRC", "SAC", "CUZ", "PLT", "INC", "PLX", "INE", "HOE",
    "SPEP", "HMT", "SPVX", "HMP", "HIN", "HEVV", "HEVX", "HCD", "GSAP", "GSA", "LIB", "HOEX", "LQD", "LQE", "EHA",
    "OID", "INS", "IND", "ASOL", "MSI", "MVA", "MTRA", "MTB", "SPE", "MAQX", "MSP", "CDTX", "CDTP", "NGP", "MAQP",
    "MAT", "MAQA", "MAQ", "MAI", "LIV", "JFP", "NOM", "NTU", "NVN", "NVP", "OFI", "MSPG", "OSA", "MVFP", "PMTG", "MAM",
    "EMM", "MLC", "NPS", "NAC", "EOH", "OHAC", "POHA", "POHC", "OHAV", "OIDI", "RDC", "MVM", "MVI", "MVF", "PUC", "CUR",
    "PMQ", "PPD", "POL", "PIN", "OCPI", "PDP", "PCU", "PCRR", "PFEV", "CURR", "OCPC", "OCP", "NRP", "NOC", "NDCH",
    "NDC", "PGD", "HCU", "SNV", "NVS", "PCR", "HLB", "PTU", "PRO", "ORD", "OHA", "REE", "AFD", "GRF", "TJE", "PFE",
    "PGC", "PMAC", "PMAP", "PMAV", "PORP", "PSLF", "PSLC", "PORE", "PORA", "PORC", "PMOR", "RSI", "PMO", "PGH", "CSL",
    "PSL", "ECS", "PLM", "SUC", "SER", "ESV", "ESS", "ESE", "RFP", "HEV", "RFPC", "EXLC", "TNM", "PUCR", "SSL", "RFM",
    "VAC", "IDD", "RMR", "RQUI", "SACX", "RQUZ", "RQU", "SAI", "RMRI", "SCE", "TCO", "SAIL", "TCT", "TCU", "TCJ", "CPT",
    "HCC", "HCM", "PSLE", "TMA", "TIN", "INER", "INEX", "TRA", "TPZ", "TPE", "TRR", "TMB", "SPL", "SPV", "DTS", "DTX",
    "DTR", "TMBC", "UTJ", "USJ", "UOP", "TRCP", "UOM", "TUJ", "TTR", "CIM", "INA", "AEP", "CFT", "STP", "VACL", "VACT",
    "VCT", "VCO", "CST", "ACS", "TPP", "CBS", "SPEV", "EMV", "VSV", "VSVV", "ATP", "ACF", "DLC", "DLE", "DRS", "EBB" };

}

// Returns a view of the table itself, with no copy; it stays valid for the life of the process,
// since the array has static storage. Its size is the 351 written in the array's type, not a count
// of the entries: too few entries would leave empty labels at the end and too many would not
// compile, so the number must change along with the list.
std::span<const std::string_view> accessLabels() { return kLabels; }

}
