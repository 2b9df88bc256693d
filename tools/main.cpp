// quarvel: the command-line subnet calculator.
#include "calculator.hpp"
#include "output.hpp"

int main(int argc, char** argv) {
  quarvel::cli::ignoreBrokenPipe();
  return quarvel::cli::runCalculator(argc, argv);
}
