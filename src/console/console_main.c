/* placeholder */ typedef int aoquad_placeholder;
