// A program that only exists to be read: its file carries version items (or, built without
// them, none) for the version tests.
int main()
{
    return 0;
}
