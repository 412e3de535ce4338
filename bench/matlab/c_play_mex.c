/*
 * The C side of the toolbox's playback benchmark: aoquad_outputs_play
 * called directly on the four columns of an n-by-4 double matrix, in the
 * same Octave process and on the same data as the toolbox's play.
 *   c_play_mex('open'), seconds = c_play_mex('play', x, rate), c_play_mex('close')
 */
#include "mex.h"

#include "aoquad_host.h"

#include <string.h>
#include <time.h>

static aoquad_outputs *outputs;

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    char command[8];
    (void)nlhs;
    if (nrhs < 1 || mxGetString(prhs[0], command, sizeof command) != 0)
        mexErrMsgIdAndTxt("c_play:usage", "c_play_mex(command, ...)");
    if (strcmp(command, "open") == 0) {
        if (aoquad_outputs_open(NULL, -1.0, 1.0, &outputs) != 0)
            mexErrMsgIdAndTxt("c_play:open", "the open failed");
    } else if (strcmp(command, "close") == 0) {
        aoquad_outputs_close(outputs);
        outputs = NULL;
    } else if (strcmp(command, "play") == 0 && nrhs == 3 && mxGetN(prhs[1]) == 4) {
        const double *x = mxGetPr(prhs[1]);
        const size_t n = mxGetM(prhs[1]);
        const double start = now();
        if (aoquad_outputs_play(outputs, x, x + n, x + 2 * n, x + 3 * n, (int64)n,
                                mxGetScalar(prhs[2]), 0) != 0)
            mexErrMsgIdAndTxt("c_play:play", "the playback failed");
        plhs[0] = mxCreateDoubleScalar(now() - start);
    } else {
        mexErrMsgIdAndTxt("c_play:usage", "c_play_mex open | play x rate | close");
    }
}
