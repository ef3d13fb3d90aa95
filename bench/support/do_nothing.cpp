// Starts and exits at once. Linked against the C++ runtime like every tool, so timing a run of
// it measures what any C++ process costs before it does any work.
int main()
{
    return 0;
}
