/*
 * Hands the process arguments to `main_driver` and exits with its result.
 */
#include "input/main_driver.h"

int main(int argc, char** argv) { return convrt::main_driver(argc, argv); }
