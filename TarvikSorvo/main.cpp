/*
 * Starts the application and returns its result as the exit code.
 */
#include "sorvo_app.h"

int main(int argc, char** argv) { return sorvoRunApplication(argc, argv); }
