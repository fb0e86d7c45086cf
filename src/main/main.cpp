#include "main/application.h"

int main(int /*argc*/, char** argv) {
  return talvex::RunTalvex(argv[0]);
}
