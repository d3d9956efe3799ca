# The programs, one line each: its folder, its form class and the files it reads from its
# own folder. The build, the tests and ./run read this list.
formrt_add_program(dayroster FORM dayroster::Form1 FILES Drag1pg.ico)
formrt_add_program(oletextdrag FORM oletextdrag::Form1)
formrt_add_program(dragbutton FORM dragbutton::Form1 FILES Drag1pg.ico)
formrt_add_program(mousepaint FORM mousepaint::Form1 FILES pencil.cur)
formrt_add_program(cornernote FORM cornernote::Form1)
