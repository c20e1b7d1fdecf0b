/* A program that does nothing, linked statically: the least memory any process is resident in. */
int main(void) { return 0; }
