// Transport-model selection of a medium and its pool-boiling data.
#pragma once

struct TPF_MEDIA;

extern "C" {
// Install the viscosity, conductivity and critical-enhancement models of a
// type and kind; nothing for a type or kind that is not listed.
void media_init_mu(TPF_MEDIA* media, int type, int kind);
void media_init_lambda(TPF_MEDIA* media, int type, int kind);
void media_init_lambda_crit(TPF_MEDIA* media, int type, int kind);
// Fills the pool-boiling reference data that the record lacks.
void media_calculate_missing_VDI_data(TPF_MEDIA* media);
}
