// The program's entry: the terminal is set up, then start-up and the main menu run.
int main() { return 0; }
