/*
 * A stand-in for the MEX header: only the types and functions of the C MEX
 * API, common to MATLAB and Octave, that the toolbox's gateway may use.
 * Compiling the gateway against it shows that nothing else slipped in.
 */
#ifndef AOQUAD_MEX_STANDIN_H
#define AOQUAD_MEX_STANDIN_H

#include <stdbool.h>
#include <stddef.h>

typedef struct mxArray_tag mxArray;
typedef size_t mwSize;
typedef size_t mwIndex;
typedef bool mxLogical;
typedef enum { mxREAL, mxCOMPLEX } mxComplexity;

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...);
void mexWarnMsgIdAndTxt(const char *identifier, const char *format, ...);
void mexLock(void);
void mexUnlock(void);
int mexAtExit(void (*function)(void));

bool mxIsChar(const mxArray *array);
bool mxIsComplex(const mxArray *array);
bool mxIsDouble(const mxArray *array);
bool mxIsEmpty(const mxArray *array);
bool mxIsNumeric(const mxArray *array);
bool mxIsSparse(const mxArray *array);
size_t mxGetM(const mxArray *array);
size_t mxGetN(const mxArray *array);
mwSize mxGetNumberOfDimensions(const mxArray *array);
size_t mxGetNumberOfElements(const mxArray *array);
double *mxGetPr(const mxArray *array);
double mxGetScalar(const mxArray *array);
int mxGetString(const mxArray *array, char *text, mwSize size);
double mxGetNaN(void);

mxArray *mxCreateDoubleScalar(double value);
mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
mxArray *mxCreateCellMatrix(mwSize m, mwSize n);
void mxSetCell(mxArray *cell, mwIndex index, mxArray *value);
mxArray *mxCreateLogicalScalar(mxLogical value);
mxArray *mxCreateString(const char *text);
mxArray *mxCreateCellMatrix(mwSize m, mwSize n);
mxArray *mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char **fieldnames);
void mxSetCell(mxArray *array, mwIndex index, mxArray *value);
void mxSetField(mxArray *array, mwIndex index, const char *field, mxArray *value);

void *mxMalloc(mwSize size);
void mxFree(void *memory);

#endif
