//Maya ASCII 2012 scene
currentUnit -l centimeter -a degree -t film;
createNode transform -n "camera1";
	setAttr ".t" -type "double3" 1.5 2 -3 ;
createNode camera -n "cameraShape1" -p "camera1";
	setAttr ".cap" -type "double2" 1.41732 0.94488 ;
	setAttr ".fl" 35;
createNode transform -n "locator1";
	setAttr ".t" -type "double3" 10 20 30 ;
createNode locator -n "locatorShape1" -p "locator1";
createNode animCurveTL -n "camera1_translateX";
	setAttr ".tan" 18;
	setAttr -s 3 ".ktv[0:2]"  1 0.5 2 0.6 3 0.7;
select -ne :defaultResolution;
	setAttr ".w" 1920;
	setAttr ".h" 1080;
	setAttr ".pa" 1;
connectAttr "camera1_translateX.o" "camera1.tx";
// End of file
