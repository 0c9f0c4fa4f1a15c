// Started detached beside quorl_socket; it only waits until it is ended.
#include <unistd.h>

int main()
{
    for (;;)
        pause();
}
