// The entry of the `quorbel` program.
#include "devhost/cli/app.h"

int main(int argc, char** argv)
{
    return quorbel_cli::Run(argc, argv);
}
