// Property laws of the thermal-hydraulic liquid library: law registration,
// vapour-pressure laws, gas and vapour densities, and the property families
// with their node, id, pti and ptix forms.  Every argument by address unless
// noted; pressures in Pa, temperatures in degC.
#pragma once

#include "properties/liquid_fluid.h"

extern "C" {
// ---- law registration ----
void registerPolynomialViscosity_(double c[16], int* index);
// Takes twelve coefficients, where the viscosity polynomial above takes sixteen.
void registerPolynomialThermalConductivity_(double c[12], int* index);
void setReferenceState_(double* p, double* t, double* h, double* s, int* index);
// When a fluid is registered from its characteristic array, p0eos and t0eos (like p0cporcs and
// t0cporcs) start equal to p0 and t0.
void registerDefinitionPointEos_(double pt[2], int* index);
void registerDefinitionPointCporcs_(double pt[2], int* index);
void registerBoundaries_(double b[4], int* index);
int registerViscosityAsFilenameOrExpression_(int* visctype, const char* text, int* index);
int registerThermalConductivityAsFilenameOrExpression_(const char* text, int* index);
// Unlike its neighbours it takes no fluid index: only a text and three unit strings.
int tfbdcreatesplorexppti_(const char* text, const char* units[3]);
int initializeDINViscosity_(double* t1, double* nu1, double* t2, double* nu2, double* c, int* index);
// Both definition points are two-element arrays passed by address, as in the registration calls
// above.
void adapt_viscosity_polycoeffs_to_new_definition_point_(int* index, double oldPt[2], double newPt[2]);
void adapt_thermalcond_polycoeffs_to_new_definition_point_(int* index, double oldPt[2],
                                                           double newPt[2]);

// ---- vapour pressures, gas and vapour ----
int thh_set_pvap_laws_(const char* pvaph, const char* pvapl, int index);   // index by value
// Node forms read everything from the node; the id forms below take only an id array.
double tfdthetadxg_(ThhNode* node);
double tfdpvaphdt(ThhNode* node);
// Takes one derivative value by address in addition to the node.
double tfdphivapdt_(ThhNode* node, double* dpvaphdt);
double tfrhogas_(ThhNode* node);
double tfrhovap_(ThhNode* node);
double tfhgas_(ThhNode* node);
double tfdxunode_(ThhNode* node);
double tfdthetadpid_(double* id);
double tfdxuid_(double* id);
double tfhoffsetid_(double* id);
// Same pressure, temperature and fluid-index signature as every family's pti form below.
double tfrhogaspti_(double* p, double* t, int* fi);
double tfrhovappti_(double* p, double* t, int* fi);

// ---- property families ----
#define THH_FAMILY_DECL(name)                                                              \
    double tf##name##node_(ThhNode* node);                                                 \
    double tf##name##id_(double* id);                                                      \
    double tf##name##pti_(double* p, double* t, int* fi);
// Adds xg and xu to the three pti arguments.
#define THH_PTIX_DECL(name) double tf##name##ptix_(double* p, double* t, int* fi, double* xg, double* xu);
// X-macro list of sixteen names; through THH_FAMILY_DECL each X(name) declares tf<name>node_,
// tf<name>id_ and tf<name>pti_, so a name added here gets all three forms.
#define THH_FAMILIES(X) X(s) X(h) X(cp) X(rho) X(vs) X(alpha) X(bm2) X(bm) X(bms) X(bms2) \
    X(gamma) X(cs) X(mu) X(nu) X(lam) X(alpha2)
// Expands to 48 declarations, three per name; the ptix list that follows leaves out cs, whose ptix
// form, tfcstix_, is declared by hand with the same arguments.
THH_FAMILIES(THH_FAMILY_DECL)
#define THH_PTIX_FAMILIES(X) X(s) X(h) X(cp) X(rho) X(vs) X(alpha) X(bm2) X(bm) X(bms) X(bms2) \
    X(gamma) X(mu) X(nu) X(lam) X(alpha2)
THH_PTIX_FAMILIES(THH_PTIX_DECL)
double tfcstix_(double* p, double* t, int* fi, double* xg, double* xu);
double tfvoidcontentnode_(ThhNode* node);
double tfvoidcontentid_(double* id);
// The derivatives with respect to x come in node and id forms only; no pti form is declared.
double tfdrhodx_(ThhNode* node);
double tfdrhodxid_(double* id);
double tfdhdx_(ThhNode* node);
double tfdhdxid_(double* id);
// Liquid-only node values; registration passes tfrholiqonlynode_ into the cavitating density and
// takes the reference density from tfrholiqonlypti_.
double tfsliqonlynode_(ThhNode* node);
double tfhliqonlynode_(ThhNode* node);
double tfalphaliqonlynode_(ThhNode* node);
double tfbmliqonlynode_(ThhNode* node);
double tfbmliqonlypti_(double* p, double* t, int* fi);
double tfcompgamma_(ThhNode* node, double* b);
double tfdvsdtpti_(double* p, double* t, int* fi);
double tfdvsdppti_(double* p, double* t, int* fi);
// These constants are reached through the fluid index alone, with no pressure or temperature.
double tfrho0_(int* fi);
double tfbm0_(int* fi);
double tfnu0_(int* fi);
// These pti-form names drop the tf prefix and sit beside tfhpti_, tfcppti_, tfalphapti_, tflampti_
// and tfalpha2pti_ from the family macro.
double hpti_(double* p, double* t, int* fi);
double cppti_(double* p, double* t, int* fi);
double alphapti_(double* p, double* t, int* fi);
double lampti_(double* p, double* t, int* fi);
double alpha2pti_(double* p, double* t, int* fi);
void compute_enthalpy_offset_for_liquid_(int* index);
void compute_entropy_offset_for_liquid_(int* index);

// ---- cavitation and aeration mixtures (models 2 and 3: liquid_cav.cpp;
// model 1: liquid_cav_diesel.cpp) and the compressibility-law liquid
// (liquid_bode.cpp); liquid values by value ----
double tfscavnode_(ThhNode* node, double s);
// Each cavitation form takes the liquid-only value of its property; the alpha, bm and mu forms
// also take rhol.
double tfhcavnode_(ThhNode* node, double h);
double tfcpcavnode_(ThhNode* node, double cp);
double tfrhocavnode_(ThhNode* node, double rhol);
double tfalphacavnode_(ThhNode* node, double rhol, double alpha);
double tfbmcavnode_(ThhNode* node, double rhol, double b);
double tflamcavnode_(ThhNode* node, double lam);
double tfmucavnode_(ThhNode* node, double rhol, double mu);
double tfhvapcavnode_(ThhNode* node);
double tfvoidcontentcavnode_(ThhNode* node);
// The rb forms repeat the plain cavitation set and add gas mass transfer and separate air and
// vapour densities.
double rbtfscavnode_(ThhNode* node, double s);
double rbtfhcavnode_(ThhNode* node, double h);
double rbtfcpcavnode_(ThhNode* node, double cp);
double rbtfalphacavnode_(ThhNode* node, double rhol, double alpha);
double rbtfbmcavnode_(ThhNode* node, double rhol, double b);
double rbtflamcavnode_(ThhNode* node, double lam);
double rbtfmucavnode_(ThhNode* node, double rhol, double mu);
double rbtfvoidcontentcavnode_(ThhNode* node);
double rbtfdrhodx_(ThhNode* node);
double rbtfdhdx_(ThhNode* node);
double rbtfgasmtransfernode_(ThhNode* node);
double rbtfrhoair_(ThhNode* node);
double rbtfrhovapor_(ThhNode* node);
// Compressibility-law node forms: h, s, cp, alpha, bm, gamma and two density derivatives; no
// density form is declared among them.
double tfbdhnode_(ThhNode* node);
double tfbdsnode_(ThhNode* node);
double tfbdcpnode_(ThhNode* node);
double tfbdalphanode_(ThhNode* node);
double tfbdbmnode_(ThhNode* node);
double tfbdgammanode_(ThhNode* node);
double tfbddrhodtnode_(ThhNode* node);
double tfbddrhodpnode_(ThhNode* node);
double tfgammasplnode_(ThhNode* node);
}
