/*
 * Passes the command line to varnelMain and returns its result.
 */
#include "host/live/run_main.hpp"

int main(int argc, char** argv) { return varnel::host::live::varnelMain(argc, argv); }
