// Linked with one library whole and nothing but what that library declares it needs: when an
// object of it calls into a library it does not declare, this program does not link.
int main() {
    return 0;
}
