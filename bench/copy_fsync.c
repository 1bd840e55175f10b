/* The yardstick of a change of the messenger's profile: the least that a
 * whole-file safe write costs, a copy of the file made and flushed to the
 * disk, in one process, as the program that changes the profile is one.
 * Usage: copy_fsync FROM TO */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    int from = open(argv[1], O_RDONLY);
    int to = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (from < 0 || to < 0)
        return 1;
    static char block[1 << 16];
    ssize_t got;
    while ((got = read(from, block, sizeof block)) > 0)
        for (ssize_t put = 0; put < got;) {
            ssize_t n = write(to, block + put, (size_t)(got - put));
            if (n <= 0)
                return 1;
            put += n;
        }
    if (got < 0 || fsync(to) != 0 || close(to) != 0)
        return 1;
    close(from);
    return 0;
}
