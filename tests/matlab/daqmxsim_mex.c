/*
 * The simulated chassis's control functions for the Octave tests, in the
 * same simulator instance that the library loads:
 *   daqmxsim_mex('reset'), ('scale', s), ('capture', file), ('timeline',
 *   file), ('trace', file), ('fail', rules), ('devices', list; '' for the
 *   default layout), ('triggers', schedule), ('fire', terminal): each
 *   returns the simulator's result; ('live') the tasks not yet cleared;
 *   ('outputs') the four levels of cDAQ1Mod1/ao0:3; ('output', channel)
 *   one output's; ('clock') the simulator's clock, as its timeline counts.
 */
#include "mex.h"

#include "daqmxsim.h"

#include <string.h>

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    char command[16], text[4096] = "";
    double result = 0;
    (void)nlhs;
    if (nrhs < 1 || mxGetString(prhs[0], command, sizeof command) != 0)
        mexErrMsgIdAndTxt("daqmxsim:usage", "daqmxsim_mex(command, ...)");
    if (nrhs > 1 && mxIsChar(prhs[1]) && mxGetString(prhs[1], text, sizeof text) != 0)
        mexErrMsgIdAndTxt("daqmxsim:usage", "the text is too long");
    if (strcmp(command, "reset") == 0) {
        result = daqmxsim_reset();
    } else if (strcmp(command, "scale") == 0 && nrhs > 1) {
        result = daqmxsim_set_time_scale(mxGetScalar(prhs[1]));
    } else if (strcmp(command, "capture") == 0) {
        result = daqmxsim_set_capture(text);
    } else if (strcmp(command, "timeline") == 0) {
        result = daqmxsim_set_timeline(text);
    } else if (strcmp(command, "trace") == 0) {
        result = daqmxsim_set_trace(text);
    } else if (strcmp(command, "fail") == 0) {
        result = daqmxsim_set_fail(text);
    } else if (strcmp(command, "devices") == 0) {
        result = daqmxsim_set_devices(text);
    } else if (strcmp(command, "triggers") == 0) {
        result = daqmxsim_set_triggers(text);
    } else if (strcmp(command, "fire") == 0) {
        result = daqmxsim_fire_trigger(text);
    } else if (strcmp(command, "output") == 0) {
        double volts = 0;
        if (daqmxsim_get_output(text, &volts) != 0)
            mexErrMsgIdAndTxt("daqmxsim:usage", "no output %s", text);
        result = volts;
    } else if (strcmp(command, "clock") == 0) {
        result = daqmxsim_clock();
    } else if (strcmp(command, "live") == 0) {
        result = daqmxsim_live_tasks();
    } else if (strcmp(command, "outputs") == 0) {
        plhs[0] = mxCreateDoubleMatrix(1, 4, mxREAL);
        daqmxsim_get_outputs(mxGetPr(plhs[0]));
        return;
    } else {
        mexErrMsgIdAndTxt("daqmxsim:usage", "unknown command %s", command);
    }
    plhs[0] = mxCreateDoubleScalar(result);
}
