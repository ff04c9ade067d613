/*
 * Runs the backend display tests inside a launched GTK application.
 */
#include "tests/gtk/backend/harness.hpp"

int main(int argc, char** argv) {
    return tavrin::gtk_tests::run_tests_in_launch(argc, argv, "com.tavrinone.gtktest.desktop");
}
