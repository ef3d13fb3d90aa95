/* Starts and exits, linked statically against the C library only: no loader, no shared objects,
 * no C++ runtime. The lowest floor a whole tool run can be measured against. */
int main(void)
{
    return 0;
}
