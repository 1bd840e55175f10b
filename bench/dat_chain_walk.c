/* The yardstick of a listing of the messenger's profile: the bare walk of
 * its contact chain, as a program that only follows the chain would do it.
 * It maps the file, checks the header's signature, follows ofsNext from
 * the header's first contact, checks each contact's signature, and prints
 * how many contacts it met; nothing of the settings or the history is read.
 * Usage: dat_chain_walk FILE */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static uint32_t dword_at(const unsigned char* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 44)
        return 1;
    size_t size = (size_t)st.st_size;
    const unsigned char* file = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (file == MAP_FAILED || memcmp(file, "Miranda ICQ DB\0\x1a", 16) != 0)
        return 1;
    long contacts = 0;
    /* Bounded by the file's size, so that a chain that loops ends. */
    for (uint32_t at = dword_at(file + 32); at != 0; at = dword_at(file + at + 4)) {
        if ((size_t)at + 32 > size || dword_at(file + at) != 0x43DECADEu || (size_t)contacts * 32 > size)
            return 1;
        ++contacts;
    }
    printf("%ld contacts\n", contacts);
    munmap((void*)file, size);
    close(fd);
    return 0;
}
