/*
 * Declares the driver, which returns 1 unless standard input gives two lines.
 */
#ifndef CONVRT_INPUT_MAIN_DRIVER_H_
#define CONVRT_INPUT_MAIN_DRIVER_H_

namespace convrt {
int main_driver(int argc, char** argv);
}

#endif  // CONVRT_INPUT_MAIN_DRIVER_H_
