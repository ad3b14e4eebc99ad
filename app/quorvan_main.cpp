// The game program. The application object does everything; this only hands it the arguments.
#include "app/app.h"

int main(int argc, char** argv) { return qv::GameMain(argc, argv); }
